#include "framework/core/json/json_tree_writer.h"

#include <vector>

#include "framework/core/json/json_property.h"
#include "framework/core/json/json_text.h"

namespace Pellago::detail {
namespace {

struct Frame {
  const PropertyTree* tree;
  std::size_t nextChild;
  bool wroteMember;
};

void AppendLeafValue(std::string& out, const PropertyTree::PropertyPtr& property) {
  if (!property) {
    out += "null";
  } else if (IsQuotedLeaf(*property)) {
    AppendQuotedEscaped(out, property->Value());
  } else {
    out += property->Value();
  }
}

// Writes the opening bracket and every leaf of `tree`, and returns its frame.
Frame Open(std::string& out, const PropertyTree& tree) {
  const bool array = tree.HasSequentialLayout();
  out.push_back(array ? '[' : '{');
  bool first = true;
  for (const auto& leaf : tree.Properties()) {
    if (!first) out.push_back(',');
    first = false;
    if (!array) {
      AppendQuotedEscaped(out, leaf.key);
      out.push_back(':');
    }
    AppendLeafValue(out, leaf.property);
  }
  return Frame{&tree, 0, !first};
}

}  // namespace

void AppendPropertyTree(std::string& out, const PropertyTree& tree) {
  std::vector<Frame> stack;
  stack.push_back(Open(out, tree));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& children = frame.tree->PropertyTrees();
    if (frame.nextChild == children.size()) {
      out.push_back(frame.tree->HasSequentialLayout() ? ']' : '}');
      stack.pop_back();
      continue;
    }
    const PropertyTree::Child& child = children[frame.nextChild++];
    if (frame.wroteMember) out.push_back(',');
    frame.wroteMember = true;
    if (!frame.tree->HasSequentialLayout()) {
      AppendQuotedEscaped(out, child.key);
      out.push_back(':');
    }
    if (child.tree) {
      Frame next = Open(out, *child.tree);  // `frame` may move when the stack grows
      stack.push_back(next);
    } else {
      out += "null";
    }
  }
}

}  // namespace Pellago::detail
