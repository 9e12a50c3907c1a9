/*
 * Turns a property tree into JSON text using a stack with one frame per open container. Opening a
 * node writes its bracket and leaves at once; the loop then takes one child per turn from the top
 * frame, and closes the container when none are left.
 */
#include "framework/core/json/json_tree_writer.h"

#include <vector>

#include "framework/core/json/json_text.h"

namespace Pellago::detail {
namespace {

struct Frame {
  const PropertyTree* tree;
  std::uint32_t nextChild;
  bool wroteMember;
};

// Writes the opening bracket and every leaf of `tree`, and returns its frame.
Frame Open(std::string& out, const PropertyTree& tree) {
  const bool array = tree.HasSequentialLayout();
  out.push_back(array ? '[' : '{');
  bool first = true;
  for (const PropertyTree::LeafView leaf : tree.Properties()) {
    if (!first) out.push_back(',');
    first = false;
    if (!array) {
      AppendQuotedEscaped(out, leaf.Key());
      out.push_back(':');
    }
    if (leaf.IsQuoted())
      AppendQuotedEscaped(out, leaf.Value());
    else
      out += leaf.Value();
  }
  // The flag starts true if a leaf was written, so the first child gets its comma.
  return Frame{&tree, 0, !first};
}

}  // namespace

void AppendPropertyTree(std::string& out, const PropertyTree& tree) {
  std::vector<Frame> stack;
  stack.push_back(Open(out, tree));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const PropertyTree::Children children = frame.tree->PropertyTrees();
    if (frame.nextChild == children.size()) {
      out.push_back(frame.tree->HasSequentialLayout() ? ']' : '}');
      stack.pop_back();
      continue;
    }
    // The index advances before the child is opened, so the parent resumes at the next one.
    const PropertyTree::ChildView child = children[frame.nextChild++];
    if (frame.wroteMember) out.push_back(',');
    frame.wroteMember = true;
    if (!frame.tree->HasSequentialLayout()) {
      AppendQuotedEscaped(out, child.Key());
      out.push_back(':');
    }
    Frame next = Open(out, child.Node());  // `frame` may move when the stack grows
    stack.push_back(next);
  }
}

}  // namespace Pellago::detail
