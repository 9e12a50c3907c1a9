// The renderer: GL programs, the GPU copies of textures and meshes, and the passes of a frame.
//
// Index:
//   [SECTION] shaders
//   [SECTION] textures on the GPU
//   [SECTION] meshes on the GPU
//   [SECTION] what a frame shows
//   [SECTION] the renderer's state
//   [SECTION] the 3D pass
//   [SECTION] the UI pass
//   [SECTION] the frame
#include "platform/engine/render/frame_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/debug.h"
#include "platform/engine/game_object.h"
#include "platform/engine/graphics/camera.h"
#include "platform/engine/graphics/graphics.h"
#include "platform/engine/graphics/light.h"
#include "platform/engine/graphics/renderer.h"
#include "platform/engine/graphics/skinned_mesh_renderer.h"
#include "platform/engine/graphics/world_matrix.h"
#include "platform/engine/render/gl.h"
#include "platform/engine/render/render_context.h"
#include "platform/engine/render/text_rasterizer.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/canvas_group.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/slider.h"

namespace engine::render {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] shaders
//-----------------------------------------------------------------------------

// Attribute locations shared by every mesh: the model matrix takes four (one per column). A
// single mesh sets it as a constant attribute; an instanced group reads it per instance.
constexpr GLuint kPosition = 0;
constexpr GLuint kNormal = 1;
constexpr GLuint kTexCoord = 2;
constexpr GLuint kModel = 3;

// Lighting is worked out per vertex, for both sides of the surface, and the fragment takes
// the side it shows: the meshes are low-poly, so per-pixel lighting would add little to the
// picture and most of the cost of a crowd that covers half the screen. Normals turn with the
// model matrix's linear part, exact for the uniform scales content uses.
//
// Built in four variants. As it stands, the fragment samples the texture and picks a side.
// With TEXEL_PER_VERTEX (for meshes whose texture coordinates are all the same point, such as
// those that have none) the vertex samples it instead and hands the fragment a finished colour:
// every fragment would have read the same texel, and sampling was the largest part of what a
// crowd's fragment cost. The vertex reads level 0, which is what a fragment reads when its
// coordinates do not change across the screen. With ONE_SIDE (the other side is culled) only
// the side that shows is passed on, in vFront.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProjection;
uniform bool uLit;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightVector[4];  // w = 0: direction towards the light; w = 1: its position
uniform vec3 uLightColor[4];
uniform float uLightRange[4];
#ifdef TEXEL_PER_VERTEX
uniform sampler2D uMainTex;
uniform vec4 uColor;
#else
out vec2 vTexCoord;
#endif
#ifdef ONE_SIDE
uniform bool uShowBack;  // the side that stays when the other is culled
#endif
out vec3 vFront;
#ifndef ONE_SIDE
out vec3 vBack;
#endif
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
  vec3 front = vec3(1.0);
  vec3 back = vec3(1.0);
  if (uLit) {
    vec3 n = normalize(mat3(aModel) * aNormal);
    front = uAmbient;
    back = uAmbient;
    for (int i = 0; i < uLightCount; ++i) {
      vec3 toLight = uLightVector[i].xyz;
      float fade = 1.0;
      if (uLightVector[i].w > 0.5) {
        toLight = uLightVector[i].xyz - world.xyz;
        float d = length(toLight);
        fade = clamp(1.0 - d / max(uLightRange[i], 1e-4), 0.0, 1.0);
        fade *= fade;
        toLight /= max(d, 1e-6);
      }
      float facing = dot(n, toLight);
      front += uLightColor[i] * max(facing, 0.0) * fade;
      back += uLightColor[i] * max(-facing, 0.0) * fade;
    }
    // A mirroring placement turns the winding on screen, and so which side counts as front.
    if (determinant(mat3(aModel)) < 0.0) {
      vec3 t = front;
      front = back;
      back = t;
    }
  }
#ifdef ONE_SIDE
  if (uShowBack) front = back;
#endif
#ifdef TEXEL_PER_VERTEX
  vec3 base = (textureLod(uMainTex, aTexCoord, 0.0) * uColor).rgb;
  front *= base;
  back *= base;
#else
  vTexCoord = aTexCoord;
#endif
  vFront = front;
#ifndef ONE_SIDE
  vBack = back;
#endif
}
)";

const char* const kMeshFragment = R"(#version 330 core
in vec3 vFront;
#ifndef ONE_SIDE
in vec3 vBack;
#endif
#ifndef TEXEL_PER_VERTEX
in vec2 vTexCoord;
uniform sampler2D uMainTex;
uniform vec4 uColor;
#endif
out vec4 fragColor;
void main() {
#ifdef ONE_SIDE
  vec3 lit = vFront;
#else
  vec3 lit = gl_FrontFacing ? vFront : vBack;
#endif
#ifdef TEXEL_PER_VERTEX
  fragColor = vec4(lit, 1.0);
#else
  fragColor = vec4((texture(uMainTex, vTexCoord) * uColor).rgb * lit, 1.0);
#endif
}
)";

const char* const kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColor;
uniform mat4 uScreen;
out vec2 vTexCoord;
out vec4 vColor;
void main() {
  vTexCoord = aTexCoord;
  vColor = aColor;
  gl_Position = uScreen * vec4(aPosition, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D uTexture;
uniform bool uCoverage;  // a text bitmap: one channel of coverage
out vec4 fragColor;
void main() {
  vec4 texel = texture(uTexture, vTexCoord);
  fragColor = uCoverage ? vec4(vColor.rgb, vColor.a * texel.r) : texel * vColor;
}
)";

// `defines` ("#define NAME\n" lines) go in right after the source's first line, its #version.
GLuint Compile(GLenum kind, std::string_view source, std::string_view defines, std::string& error) {
  const std::size_t versionEnd = std::min(source.find('\n'), source.size());
  const std::string_view version = source.substr(0, versionEnd), rest = source.substr(versionEnd);
  const char* parts[] = {version.data(), "\n", defines.data(), rest.data()};
  const GLint lengths[] = {static_cast<GLint>(version.size()), 1, static_cast<GLint>(defines.size()),
                           static_cast<GLint>(rest.size())};
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 4, parts, lengths);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("a shader did not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(std::string_view vertex, std::string_view fragment, std::string& error, std::string_view defines = "") {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, defines, error);
  const GLuint fs = vs != 0 ? Compile(GL_FRAGMENT_SHADER, fragment, defines, error) : 0;
  if (fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("a shader program did not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The mesh program's variants, by these bits.
constexpr std::size_t kTexelPerVertex = 1;
constexpr std::size_t kOneSide = 2;

struct MeshProgram {
  GLuint id = 0;
  GLint viewProjection = -1, mainTex = -1, color = -1, lit = -1, ambient = -1;
  GLint lightCount = -1, lightVector = -1, lightColor = -1, lightRange = -1;
  GLint showBack = -1;
};

struct UiProgram {
  GLuint id = 0;
  GLint screen = -1, texture = -1, coverage = -1;
};

//-----------------------------------------------------------------------------
// [SECTION] textures on the GPU
//-----------------------------------------------------------------------------

// Entries not drawn for this many frames are dropped (their texture may live on unseen).
constexpr int kUnusedFramesBeforeEviction = 120;

GLint GlWrap(TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    case TextureWrapMode::MirrorOnce: return GL_MIRROR_CLAMP_TO_EDGE;
    case TextureWrapMode::Repeat: break;
  }
  return GL_REPEAT;
}

// The GPU copy of each engine texture drawn, keyed by the texture's address; the stored
// content version tells whether the copy is current (an address can be reused, a version
// cannot), and the weak owner whether the texture still lives.
class TextureCache {
 public:
  ~TextureCache() {
    for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.id);
  }

  // Binds `texture` to unit 0, uploading it first when needed.
  void Bind(const std::shared_ptr<Texture>& texture, int frame, int& uploads) {
    Entry& entry = entries_[texture.get()];
    if (entry.id == 0) glGenTextures(1, &entry.id);
    glBindTexture(GL_TEXTURE_2D, entry.id);
    const bool same = entry.owner.lock() == texture && entry.version == texture->contentVersion();
    const bool mipmaps = texture->filterMode() == FilterMode::Trilinear;
    if (!same) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texture->pixelData().data());
      if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
      entry.owner = texture;
      entry.version = texture->contentVersion();
      entry.hasMipmaps = mipmaps;
      entry.sampling = -1;
      ++uploads;
    } else if (mipmaps && !entry.hasMipmaps) {
      glGenerateMipmap(GL_TEXTURE_2D);
      entry.hasMipmaps = true;
    }
    const int sampling = static_cast<int>(texture->filterMode()) * 8 + static_cast<int>(texture->wrapMode());
    if (entry.sampling != sampling) {
      const GLint wrap = GlWrap(texture->wrapMode());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      const bool point = texture->filterMode() == FilterMode::Point;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      point ? GL_NEAREST : mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
      entry.sampling = sampling;
    }
    entry.lastUsed = frame;
  }

  void Sweep(int frame) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      Entry& entry = it->second;
      if (!entry.owner.expired() && frame - entry.lastUsed < kUnusedFramesBeforeEviction) {
        ++it;
        continue;
      }
      glDeleteTextures(1, &entry.id);
      it = entries_.erase(it);
    }
  }

 private:
  struct Entry {
    GLuint id = 0;
    std::weak_ptr<Texture> owner;
    std::uint64_t version = 0;
    bool hasMipmaps = false;
    int sampling = -1;
    int lastUsed = 0;
  };
  std::unordered_map<const Texture*, Entry> entries_;
};

//-----------------------------------------------------------------------------
// [SECTION] meshes on the GPU
//-----------------------------------------------------------------------------

struct Vertex {
  float position[3];
  float normal[3];
  float texCoord[2];
};

// Smooth normals of a triangle list: the area-weighted sum of the faces around each vertex.
void ComputeNormals(std::span<const Vector3> positions, std::span<const int> triangles, std::vector<Vector3>& normals) {
  normals.assign(positions.size(), Vector3::zero());
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const auto a = static_cast<std::size_t>(triangles[t]);
    const auto b = static_cast<std::size_t>(triangles[t + 1]);
    const auto c = static_cast<std::size_t>(triangles[t + 2]);
    const Vector3 face = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += face;
    normals[b] += face;
    normals[c] += face;
  }
  for (Vector3& n : normals) {
    n = n.normalized();
    if (n == Vector3::zero()) n = Vector3::up();
  }
}

// Which faces of a mesh can never be seen: for a closed surface, every edge shared by exactly
// two triangles running it in opposite directions, the inward-facing side (by the sign of
// the enclosed volume); GL_NONE for anything else, which is then drawn from both sides.
GLenum HiddenFaces(std::span<const Vector3> positions, std::span<const int> triangles) {
  if (triangles.empty()) return GL_NONE;
  std::vector<std::uint64_t> edges;
  edges.reserve(triangles.size());
  const auto pack = [](int a, int b) { return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b); };
  double volume = 0.0;
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const int v[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) return GL_NONE;
    for (int i = 0; i < 3; ++i) edges.push_back(pack(v[i], v[(i + 1) % 3]));
    const Vector3 a = positions[static_cast<std::size_t>(v[0])], b = positions[static_cast<std::size_t>(v[1])],
                  c = positions[static_cast<std::size_t>(v[2])];
    volume += Vector3::Dot(a, Vector3::Cross(b, c));
  }
  std::sort(edges.begin(), edges.end());
  if (std::adjacent_find(edges.begin(), edges.end()) != edges.end()) return GL_NONE;
  for (std::uint64_t e : edges) {
    const std::uint64_t reverse = (e << 32) | (e >> 32);
    if (!std::binary_search(edges.begin(), edges.end(), reverse)) return GL_NONE;
  }
  if (std::abs(volume) < 1e-9) return GL_NONE;
  // Positive: the faces' normals (b - a) x (c - a) point out, so the front faces are outside.
  return volume > 0 ? GL_BACK : GL_FRONT;
}

// Whether `count` vertices with texture coordinates `uv` (missing ones read as 0, 0) all
// sample the same point.
bool UniformTexCoord(std::span<const Vector2> uv, std::size_t count) {
  const std::span<const Vector2> present = uv.first(std::min(uv.size(), count));
  const Vector2 first = present.empty() ? Vector2{} : present.front();
  if (present.size() < count && first != Vector2{}) return false;
  return std::all_of(present.begin(), present.end(), [&](const Vector2& t) { return t == first; });
}

// A vertex array with its vertex and index buffers.
struct GpuMesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
  std::weak_ptr<Mesh> owner;
  std::uint64_t version = 0;
  std::vector<float> weights;  // deformed copies: the weights they were made with
  int lastUsed = 0;
  // The box around the vertices, in the mesh's space, for culling instances.
  Vector3 centre;
  Vector3 halfExtents;
  // The faces never seen on a closed mesh (its inside), or GL_NONE for an open one.
  GLenum hiddenFaces = GL_NONE;
  // Every vertex has the same texture coordinates (or none): its texel is the same everywhere.
  bool uniformTexCoord = false;

  void Release() {
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    if (vertices != 0) glDeleteBuffers(1, &vertices);
    if (indices != 0) glDeleteBuffers(1, &indices);
    vao = vertices = indices = 0;
  }
};

class MeshCache {
 public:
  ~MeshCache() {
    for (auto& [key, mesh] : shared_) mesh.Release();
    for (auto& [key, mesh] : deformed_) mesh.Release();
  }

  // The mesh as authored, uploaded once per content version.
  GpuMesh& Shared(const std::shared_ptr<Mesh>& mesh, int frame) {
    GpuMesh& gpu = shared_[mesh.get()];
    if (gpu.owner.lock() != mesh || gpu.version != mesh->contentVersion())
      Upload(gpu, *mesh, mesh->vertices(), GL_STATIC_DRAW);
    gpu.owner = mesh;
    gpu.version = mesh->contentVersion();
    gpu.lastUsed = frame;
    return gpu;
  }

  // The mesh at `weights`, one copy per renderer, made again when the mesh or the weights
  // change.
  GpuMesh& Deformed(std::uint64_t renderer, const std::shared_ptr<Mesh>& mesh, std::span<const float> weights,
                    int frame) {
    GpuMesh& gpu = deformed_[renderer];
    const bool sameWeights = std::equal(weights.begin(), weights.end(), gpu.weights.begin(), gpu.weights.end());
    if (gpu.owner.lock() != mesh || gpu.version != mesh->contentVersion() || !sameWeights) {
      mesh->Deform(weights, positions_);
      Upload(gpu, *mesh, positions_, GL_DYNAMIC_DRAW);
      gpu.weights.assign(weights.begin(), weights.end());
    }
    gpu.owner = mesh;
    gpu.version = mesh->contentVersion();
    gpu.lastUsed = frame;
    return gpu;
  }

  void Sweep(int frame) {
    SweepMap(shared_, frame);
    SweepMap(deformed_, frame);
  }

 private:
  void Upload(GpuMesh& gpu, const Mesh& mesh, std::span<const Vector3> positions, GLenum usage) {
    ComputeNormals(positions, mesh.triangles(), normals_);
    const std::span<const Vector2> uv = mesh.uv();
    vertices_.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const Vector2 t = i < uv.size() ? uv[i] : Vector2{};
      vertices_[i] = Vertex{{positions[i].x, positions[i].y, positions[i].z},
                            {normals_[i].x, normals_[i].y, normals_[i].z},
                            {t.x, t.y}};
    }
    const bool fresh = gpu.vao == 0;
    if (fresh) {
      glGenVertexArrays(1, &gpu.vao);
      glGenBuffers(1, &gpu.vertices);
      glGenBuffers(1, &gpu.indices);
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles().size() * sizeof(int)),
                 mesh.triangles().data(), GL_STATIC_DRAW);
    gpu.indexCount = static_cast<GLsizei>(mesh.triangles().size());
    Vector3 low = positions.empty() ? Vector3::zero() : positions[0], high = low;
    for (const Vector3& p : positions) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    gpu.hiddenFaces = HiddenFaces(positions, mesh.triangles());
    gpu.uniformTexCoord = UniformTexCoord(uv, positions.size());
    gpu.centre = (low + high) * 0.5f;
    gpu.halfExtents = (high - low) * 0.5f;
    if (fresh) {
      const auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
      glEnableVertexAttribArray(kPosition);
      glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, position)));
      glEnableVertexAttribArray(kNormal);
      glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, normal)));
      glEnableVertexAttribArray(kTexCoord);
      glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(offsetof(Vertex, texCoord)));
    }
    glBindVertexArray(0);
  }

  template <class Map>
  static void SweepMap(Map& map, int frame) {
    for (auto it = map.begin(); it != map.end();) {
      GpuMesh& gpu = it->second;
      if (!gpu.owner.expired() && frame - gpu.lastUsed < kUnusedFramesBeforeEviction) {
        ++it;
        continue;
      }
      gpu.Release();
      it = map.erase(it);
    }
  }

  std::unordered_map<const Mesh*, GpuMesh> shared_;
  std::unordered_map<std::uint64_t, GpuMesh> deformed_;
  // Scratch buffers, kept between uploads.
  std::vector<Vector3> positions_;
  std::vector<Vector3> normals_;
  std::vector<Vertex> vertices_;
};

//-----------------------------------------------------------------------------
// [SECTION] what a frame shows
//-----------------------------------------------------------------------------

bool IsDrawnKind(const Component* c) {
  return dynamic_cast<const Camera*>(c) != nullptr || dynamic_cast<const Light*>(c) != nullptr ||
         dynamic_cast<const Renderer*>(c) != nullptr || dynamic_cast<const Graphic*>(c) != nullptr ||
         dynamic_cast<const Slider*>(c) != nullptr;
}

struct MeshItem {
  const Renderer* renderer;
  std::shared_ptr<Mesh> mesh;
  std::span<const float> weights;  // empty: the mesh as authored
  Matrix4x4 model;
};

// One walk over the loaded scenes, in hierarchy order; inactive subtrees are skipped.
struct SceneContents {
  std::vector<const Camera*> cameras;
  std::vector<const Light*> lights;
  std::vector<MeshItem> meshes;
  std::vector<const Component*> ui;  // graphics and sliders, in drawing order

  void Gather() {
    cameras.clear();
    lights.clear();
    meshes.clear();
    ui.clear();
    found_.clear();
    detail::CollectLoadedComponents(&IsDrawnKind, false, false, found_);
    for (Component* c : found_) {
      if (const auto* camera = dynamic_cast<const Camera*>(c)) {
        if (camera->enabled()) cameras.push_back(camera);
      } else if (const auto* light = dynamic_cast<const Light*>(c)) {
        if (light->enabled()) lights.push_back(light);
      } else if (const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(c)) {
        AddMesh(skinned, skinned->sharedMesh(), skinned->blendShapeWeights());
      } else if (const auto* plain = dynamic_cast<const MeshRenderer*>(c)) {
        AddMesh(plain, plain->ShownMesh(), {});
      } else if (const auto* graphic = dynamic_cast<const Graphic*>(c)) {
        if (graphic->enabled()) ui.push_back(graphic);
      } else if (const auto* slider = dynamic_cast<const Slider*>(c)) {
        if (slider->enabled()) ui.push_back(slider);
      }
    }
    // Lower depth first; equal depths keep hierarchy order.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  }

 private:
  void AddMesh(const Renderer* renderer, const std::shared_ptr<Mesh>& mesh, std::span<const float> weights) {
    if (!renderer->enabled() || mesh == nullptr || mesh->triangles().empty()) return;
    const bool deformed = std::any_of(weights.begin(), weights.end(), [](float w) { return w != 0.0f; });
    meshes.push_back({renderer, mesh, deformed ? weights : std::span<const float>{},
                      LocalToWorldMatrix(*renderer->transform())});
  }

  std::vector<Component*> found_;
};

struct UiVertex {
  float x, y, u, v, r, g, b, a;
};

// An instanced group as a camera draws it: its instances in view.
struct VisibleGroup {
  const InstancedDraw* draw;
  GpuMesh* mesh;
  std::size_t first;  // in the uploaded block
  int count;
  bool mirrored;  // some instance turns the mesh inside out: draw both sides
};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] the renderer's state
//-----------------------------------------------------------------------------

struct FrameRenderer::Impl {
  RenderSettings settings;
  std::unique_ptr<RenderContext> context;  // first in, last out: every GL object needs it
  // The mesh program as built plain and with TEXEL_PER_VERTEX; `mesh` is the one in use.
  std::array<MeshProgram, 4> meshPrograms;
  const MeshProgram* mesh = &meshPrograms[0];
  UiProgram ui;
  GLuint framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
  int framebufferWidth = 0, framebufferHeight = 0;
  GLuint instanceBuffer = 0;
  std::size_t instanceCapacity = 0;
  GLuint uiArray = 0, uiBuffer = 0;
  std::size_t uiCapacity = 0;
  GLuint white = 0;
  std::unique_ptr<TextureCache> textures = std::make_unique<TextureCache>();
  std::unique_ptr<MeshCache> meshes = std::make_unique<MeshCache>();
  TextRasterizer text;
  struct TextEntry {
    GLuint id = 0;
    int width = 0, height = 0;
    int lastUsed = 0;
  };
  std::unordered_map<std::string, TextEntry> texts;
  SceneContents scene;
  std::vector<VisibleGroup> groups;
  std::vector<Matrix4x4> visibleMatrices;
  std::vector<UiVertex> uiVertices;
  std::vector<Color32> readback;
  int drawn = 0;  // frames drawn, the caches' clock
  bool reportedGlError = false;

  explicit Impl(RenderSettings s) : settings(std::move(s)), text(settings.fontFile) {}

  ~Impl() {
    if (context == nullptr) return;
    context->MakeCurrent();
    textures.reset();
    meshes.reset();
    for (auto& [key, entry] : texts) glDeleteTextures(1, &entry.id);
    const GLuint buffers[] = {instanceBuffer, uiBuffer};
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &uiArray);
    glDeleteTextures(1, &white);
    glDeleteFramebuffers(1, &framebuffer);
    const GLuint renderbuffers[] = {colorBuffer, depthBuffer};
    glDeleteRenderbuffers(2, renderbuffers);
    for (const MeshProgram& program : meshPrograms) glDeleteProgram(program.id);
    glDeleteProgram(ui.id);
  }

  bool Build(std::string& error) {
    for (std::size_t variant = 0; variant < meshPrograms.size(); ++variant) {
      MeshProgram& program = meshPrograms[variant];
      std::string defines;
      if ((variant & kTexelPerVertex) != 0) defines += "#define TEXEL_PER_VERTEX\n";
      if ((variant & kOneSide) != 0) defines += "#define ONE_SIDE\n";
      program.id = Link(kMeshVertex, kMeshFragment, error, defines);
      if (program.id == 0) return false;
      program.viewProjection = glGetUniformLocation(program.id, "uViewProjection");
      program.mainTex = glGetUniformLocation(program.id, "uMainTex");
      program.color = glGetUniformLocation(program.id, "uColor");
      program.lit = glGetUniformLocation(program.id, "uLit");
      program.ambient = glGetUniformLocation(program.id, "uAmbient");
      program.lightCount = glGetUniformLocation(program.id, "uLightCount");
      program.lightVector = glGetUniformLocation(program.id, "uLightVector");
      program.lightColor = glGetUniformLocation(program.id, "uLightColor");
      program.lightRange = glGetUniformLocation(program.id, "uLightRange");
      program.showBack = glGetUniformLocation(program.id, "uShowBack");
    }
    ui.id = Link(kUiVertex, kUiFragment, error);
    if (ui.id == 0) return false;
    ui.screen = glGetUniformLocation(ui.id, "uScreen");
    ui.texture = glGetUniformLocation(ui.id, "uTexture");
    ui.coverage = glGetUniformLocation(ui.id, "uCoverage");

    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    const std::uint32_t pixel = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenBuffers(1, &instanceBuffer);

    glGenVertexArrays(1, &uiArray);
    glGenBuffers(1, &uiBuffer);
    glBindVertexArray(uiArray);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    const auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), offset(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), offset(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), offset(offsetof(UiVertex, r)));
    glBindVertexArray(0);
    return glGetError() == GL_NO_ERROR || (error = "the renderer's GL objects could not be made", false);
  }

  void EnsureFramebuffer(int width, int height) {
    if (framebuffer != 0 && width == framebufferWidth && height == framebufferHeight) return;
    if (framebuffer == 0) {
      glGenFramebuffers(1, &framebuffer);
      glGenRenderbuffers(1, &colorBuffer);
      glGenRenderbuffers(1, &depthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("the renderer's " + std::to_string(width) + " x " + std::to_string(height) +
                               " framebuffer is incomplete");
    framebufferWidth = width;
    framebufferHeight = height;
  }

  //---------------------------------------------------------------------------
  // [SECTION] the 3D pass
  //---------------------------------------------------------------------------

  void BindMaterial(const std::shared_ptr<Material>& material, FrameStats& stats) {
    const std::shared_ptr<Texture> texture = material != nullptr ? material->mainTexture() : nullptr;
    glActiveTexture(GL_TEXTURE0);
    if (texture != nullptr)
      textures->Bind(texture, drawn, stats.textureUploads);
    else
      glBindTexture(GL_TEXTURE_2D, white);
    const Color c = material != nullptr ? material->color() : Color::white();
    glUniform4f(mesh->color, c.r, c.g, c.b, c.a);
    const bool unlit = material != nullptr && material->shader().rfind("Unlit", 0) == 0;
    glUniform1i(mesh->lit, unlit ? 0 : 1);
  }

  void SetLights() {
    const Color a = settings.ambientLight;
    glUniform3f(mesh->ambient, a.r, a.g, a.b);
    std::array<float, 4 * kMaxLights> vectors{};
    std::array<float, 3 * kMaxLights> colors{};
    std::array<float, kMaxLights> ranges{};
    int count = 0;
    for (const Light* light : scene.lights) {
      if (count == kMaxLights) break;
      const auto i = static_cast<std::size_t>(count);
      const Transform& t = *light->transform();
      if (light->type == LightType::Directional) {
        const Vector3 toLight = -(t.rotation() * Vector3::forward());
        vectors[i * 4] = toLight.x, vectors[i * 4 + 1] = toLight.y, vectors[i * 4 + 2] = toLight.z;
        vectors[i * 4 + 3] = 0.0f;
      } else {
        const Vector3 p = t.position();
        vectors[i * 4] = p.x, vectors[i * 4 + 1] = p.y, vectors[i * 4 + 2] = p.z;
        vectors[i * 4 + 3] = 1.0f;
      }
      const float intensity = std::isfinite(light->intensity) ? std::max(light->intensity, 0.0f) : 0.0f;
      colors[i * 3] = light->color.r * intensity;
      colors[i * 3 + 1] = light->color.g * intensity;
      colors[i * 3 + 2] = light->color.b * intensity;
      ranges[i] = light->range;
      ++count;
    }
    glUniform1i(mesh->lightCount, count);
    glUniform4fv(mesh->lightVector, kMaxLights, vectors.data());
    glUniform3fv(mesh->lightColor, kMaxLights, colors.data());
    glUniform1fv(mesh->lightRange, kMaxLights, ranges.data());
  }

  // Culls the faces a mesh never shows (a mirroring placement turns the inside out) and picks
  // the program that draws it: its texel read once per vertex when all of them read the same,
  // and the lighting of one side only when the other side is culled.
  void PrepareFaces(const GpuMesh& gpu, GLenum hidden, bool mirrored) {
    const GLenum culled = hidden == GL_NONE ? GL_NONE : mirrored ? (hidden == GL_BACK ? GL_FRONT : GL_BACK) : hidden;
    if (culled == GL_NONE) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(culled);
    }
    const MeshProgram& wanted =
        meshPrograms[(gpu.uniformTexCoord ? kTexelPerVertex : 0) | (culled != GL_NONE ? kOneSide : 0)];
    if (mesh != &wanted) {
      mesh = &wanted;
      glUseProgram(wanted.id);
    }
    if (culled != GL_NONE) glUniform1i(wanted.showBack, culled == GL_FRONT ? 1 : 0);
  }

  static bool Mirrors(const Matrix4x4& m) {
    const float det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                      m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    return det < 0.0f;
  }

  static void SetConstantModel(const Matrix4x4& model) {
    for (GLuint column = 0; column < 4; ++column) {
      glDisableVertexAttribArray(kModel + column);
      glVertexAttrib4fv(kModel + column, &model.m[column * 4]);
    }
  }

  // The instances of each group that the camera can see, in one block that is uploaded at
  // once: instances outside the view cost nothing. (Ordering them front to back was measured
  // and made the software rasteriser slower: it gains nothing from early depth rejection on a
  // shader this cheap and loses the recorded order's locality.)
  void CullInstances(const InstancedDrawList& draws, const Matrix4x4& viewProjection) {
    groups.clear();
    visibleMatrices.clear();
    // The frustum's planes (a, b, c, d with a·x + b·y + c·z + d >= 0 inside), from the rows
    // of the world-to-clip matrix.
    std::array<std::array<float, 4>, 6> planes{};
    for (int i = 0; i < 3; ++i)
      for (int sign = 0; sign < 2; ++sign) {
        auto& plane = planes[static_cast<std::size_t>(i * 2 + sign)];
        for (int column = 0; column < 4; ++column)
          plane[static_cast<std::size_t>(column)] =
              viewProjection(3, column) + (sign == 0 ? 1.0f : -1.0f) * viewProjection(i, column);
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0.0f)
          for (float& v : plane) v /= length;
      }
    for (const InstancedDraw& draw : draws.draws()) {
      if (draw.mesh == nullptr || draw.mesh->triangles().empty() || draw.instanceCount <= 0) continue;
      GpuMesh& gpu = meshes->Shared(draw.mesh, drawn);
      bool mirrored = false;
      for (const Matrix4x4& m : draws.Matrices(draw)) {
        const Vector3 c = m.MultiplyPoint3x4(gpu.centre);
        const float half[3] = {gpu.halfExtents.x, gpu.halfExtents.y, gpu.halfExtents.z};
        bool inside = true;
        for (const auto& p : planes) {
          // How far the placed box reaches along the plane's normal, from its centre.
          float reach = 0.0f;
          for (int k = 0; k < 3; ++k)
            reach += std::abs(p[0] * m(0, k) + p[1] * m(1, k) + p[2] * m(2, k)) * half[k];
          if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -reach) {
            inside = false;
            break;
          }
        }
        if (!inside) continue;
        visibleMatrices.push_back(m);
        mirrored = mirrored || Mirrors(m);
      }
      const std::size_t first = groups.empty() ? 0 : groups.back().first + static_cast<std::size_t>(groups.back().count);
      if (visibleMatrices.size() == first) continue;
      groups.push_back({&draw, &gpu, first, static_cast<int>(visibleMatrices.size() - first), mirrored});
    }
    if (visibleMatrices.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const std::size_t bytes = visibleMatrices.size() * sizeof(Matrix4x4);
    if (bytes > instanceCapacity) {
      instanceCapacity = std::max(bytes, instanceCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), visibleMatrices.data());
  }

  void DrawCamera(const Camera& camera, const InstancedDrawList& draws, FrameStats& stats) {
    switch (camera.clearFlags) {
      case CameraClearFlags::Skybox:
      case CameraClearFlags::SolidColor: {
        const Color c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      }
      case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
      case CameraClearFlags::Nothing: break;
    }
    ++stats.cameras;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Faces wound clockwise on screen face the viewer, and their normals (b - a) x (c - a)
    // point at it; faces seen from behind take the lighting of their other side.
    glFrontFace(GL_CW);
    const Matrix4x4 viewProjection = camera.WorldToClipMatrix();
    for (const MeshProgram& program : meshPrograms) {
      mesh = &program;
      glUseProgram(program.id);
      glUniform1i(program.mainTex, 0);
      glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, viewProjection.m.data());
      SetLights();
    }
    CullInstances(draws, viewProjection);

    for (const MeshItem& item : scene.meshes) {
      GpuMesh& gpu = item.weights.empty()
                         ? meshes->Shared(item.mesh, drawn)
                         : meshes->Deformed(item.renderer->id().Packed(), item.mesh, item.weights, drawn);
      PrepareFaces(gpu, gpu.hiddenFaces, Mirrors(item.model));
      BindMaterial(item.renderer->sharedMaterial(), stats);
      glBindVertexArray(gpu.vao);
      SetConstantModel(item.model);
      glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
      ++stats.drawCalls;
      ++stats.meshDrawCalls;
      stats.triangles += static_cast<std::size_t>(gpu.indexCount / 3);
    }

    for (const VisibleGroup& group : groups) {
      GpuMesh& gpu = *group.mesh;
      PrepareFaces(gpu, group.mirrored ? GL_NONE : gpu.hiddenFaces, false);
      BindMaterial(group.draw->material, stats);
      glBindVertexArray(gpu.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      for (GLuint column = 0; column < 4; ++column) {
        const std::size_t offset = group.first * sizeof(Matrix4x4) + column * 4 * sizeof(float);
        glEnableVertexAttribArray(kModel + column);
        glVertexAttribPointer(kModel + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(kModel + column, 1);
      }
      glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, group.count);
      for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribDivisor(kModel + column, 0);
        glDisableVertexAttribArray(kModel + column);
      }
      ++stats.drawCalls;
      ++stats.instancedDrawCalls;
      stats.instances += static_cast<std::size_t>(group.count);
      stats.triangles += static_cast<std::size_t>(gpu.indexCount / 3) * static_cast<std::size_t>(group.count);
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
  }

  //---------------------------------------------------------------------------
  // [SECTION] the UI pass
  //---------------------------------------------------------------------------

  // A quad over the local rectangle (x0, y0)-(x1, y1) of `t`, texture rectangle (u0, v0)-(u1, v1).
  void Quad(const Transform& t, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            const Color& c, float alpha) {
    const Vector3 p00 = t.TransformPoint({x0, y0, 0});
    const Vector3 p10 = t.TransformPoint({x1, y0, 0});
    const Vector3 p01 = t.TransformPoint({x0, y1, 0});
    const Vector3 p11 = t.TransformPoint({x1, y1, 0});
    const float a = c.a * alpha;
    const UiVertex v00{p00.x, p00.y, u0, v0, c.r, c.g, c.b, a};
    const UiVertex v10{p10.x, p10.y, u1, v0, c.r, c.g, c.b, a};
    const UiVertex v01{p01.x, p01.y, u0, v1, c.r, c.g, c.b, a};
    const UiVertex v11{p11.x, p11.y, u1, v1, c.r, c.g, c.b, a};
    uiVertices.insert(uiVertices.end(), {v00, v10, v11, v00, v11, v01});
  }

  // What a UI batch draws with: an engine texture, the white pixel or a text bitmap.
  struct Batch {
    std::shared_ptr<Texture> texture;
    GLuint glTexture = 0;
    bool coverage = false;
    std::size_t first = 0;  // vertices
    std::size_t count = 0;
  };

  const TextEntry* TextTexture(const Text& label) {
    const int size = std::clamp(label.fontSize, 1, TextRasterizer::kMaxPixelSize);
    // The rasterizer draws a bounded number of characters; the key need hold no more.
    const std::string_view shown = std::string_view(label.text).substr(0, 4 * TextRasterizer::kMaxCharacters);
    std::string key = std::to_string(size);
    key += '\n';
    key += shown;
    auto found = texts.find(key);
    if (found == texts.end()) {
      const TextBitmap bitmap = text.Rasterize(shown, size);
      TextEntry entry;
      if (bitmap.width > 0 && bitmap.height > 0) {
        glGenTextures(1, &entry.id);
        glBindTexture(GL_TEXTURE_2D, entry.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Top row first in the bitmap, so the texture's v runs downwards; the quad flips it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, bitmap.width, bitmap.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     bitmap.coverage.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        entry.width = bitmap.width;
        entry.height = bitmap.height;
      }
      found = texts.emplace(std::move(key), entry).first;
    }
    found->second.lastUsed = drawn;
    return found->second.id != 0 ? &found->second : nullptr;
  }

  void DrawUi(int width, int height, FrameStats& stats) {
    uiVertices.clear();
    std::vector<Batch> batches;
    auto begin = [&](std::shared_ptr<Texture> texture, GLuint glTexture, bool coverage) {
      if (batches.empty() || batches.back().texture != texture || batches.back().glTexture != glTexture ||
          batches.back().coverage != coverage)
        batches.push_back({std::move(texture), glTexture, coverage, uiVertices.size(), 0});
    };
    auto end = [&]() { batches.back().count = uiVertices.size() - batches.back().first; };

    for (const Component* c : scene.ui) {
      const RectTransform* rt = c->GetComponent<RectTransform>();
      if (rt == nullptr) continue;
      const Transform& t = *c->transform();
      const Rect r = rt->rect();
      if (const auto* image = dynamic_cast<const Image*>(c)) {
        const float alpha = CanvasGroup::GroupAlpha(*image->gameObject());
        if (image->color.a * alpha <= 0.0f) continue;
        const std::shared_ptr<Sprite>& sprite = image->sprite;
        if (sprite != nullptr && sprite->texture() != nullptr) {
          const Texture& tex = *sprite->texture();
          const Rect s = sprite->rect();
          const float w = static_cast<float>(tex.width()), h = static_cast<float>(tex.height());
          begin(sprite->texture(), 0, false);
          Quad(t, r.x, r.y, r.x + r.width, r.y + r.height, s.x / w, s.y / h, (s.x + s.width) / w, (s.y + s.height) / h,
               image->color, alpha);
        } else {
          begin(nullptr, white, false);
          Quad(t, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, image->color, alpha);
        }
        end();
        ++stats.uiElements;
      } else if (const auto* label = dynamic_cast<const Text*>(c)) {
        const float alpha = CanvasGroup::GroupAlpha(*label->gameObject());
        if (label->text.empty() || label->color.a * alpha <= 0.0f) continue;
        const TextEntry* entry = TextTexture(*label);
        if (entry == nullptr) continue;
        // Centred in the rectangle, on whole pixels of the element's own space.
        const float cx = std::round(r.x + r.width / 2 - static_cast<float>(entry->width) / 2);
        const float cy = std::round(r.y + r.height / 2 - static_cast<float>(entry->height) / 2);
        begin(nullptr, entry->id, true);
        Quad(t, cx, cy, cx + static_cast<float>(entry->width), cy + static_cast<float>(entry->height), 0, 1, 1, 0,
             label->color, alpha);
        end();
        ++stats.uiElements;
      } else if (const auto* slider = dynamic_cast<const Slider*>(c)) {
        const float alpha = CanvasGroup::GroupAlpha(*slider->gameObject());
        if (alpha <= 0.0f) continue;
        // Drawn by the control itself: a track, the filled part up to the value, a handle.
        const float f = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
        const float fillEnd = r.x + r.width * f;
        const float handle = std::min(r.height, r.width) * 0.5f;
        begin(nullptr, white, false);
        Quad(t, r.x, r.y + r.height * 0.3f, r.x + r.width, r.y + r.height * 0.7f, 0, 0, 1, 1,
             Color(0.15f, 0.15f, 0.2f, 0.9f), alpha);
        Quad(t, r.x, r.y + r.height * 0.3f, fillEnd, r.y + r.height * 0.7f, 0, 0, 1, 1, Color(0.98f, 0.75f, 0.2f, 1.0f),
             alpha);
        Quad(t, fillEnd - handle / 2, r.y, fillEnd + handle / 2, r.y + r.height, 0, 0, 1, 1, Color::white(), alpha);
        end();
        ++stats.uiElements;
      }
    }
    if (uiVertices.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Colour blends over the scene; the frame stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    const Matrix4x4 screen = ScreenMatrix(static_cast<float>(width), static_cast<float>(height));
    glUniformMatrix4fv(ui.screen, 1, GL_FALSE, screen.m.data());
    glUniform1i(ui.texture, 0);
    glBindVertexArray(uiArray);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    const std::size_t bytes = uiVertices.size() * sizeof(UiVertex);
    if (bytes > uiCapacity) {
      uiCapacity = std::max(bytes, uiCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices.data());
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& batch : batches) {
      if (batch.count == 0) continue;
      if (batch.texture != nullptr)
        textures->Bind(batch.texture, drawn, stats.textureUploads);
      else
        glBindTexture(GL_TEXTURE_2D, batch.glTexture);
      glUniform1i(ui.coverage, batch.coverage ? 1 : 0);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
      ++stats.drawCalls;
      ++stats.uiDrawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  }

  void SweepTexts() {
    if (texts.size() < 512) return;
    for (auto it = texts.begin(); it != texts.end();) {
      if (drawn - it->second.lastUsed < 2) {
        ++it;
        continue;
      }
      glDeleteTextures(1, &it->second.id);
      it = texts.erase(it);
    }
  }
};

//-----------------------------------------------------------------------------
// [SECTION] the frame
//-----------------------------------------------------------------------------

std::unique_ptr<FrameRenderer> FrameRenderer::Create(RenderSettings settings, std::string& error) {
  auto impl = std::make_unique<Impl>(std::move(settings));
  impl->context = RenderContext::Create(impl->settings.rasterThreads, error);
  if (impl->context == nullptr) return nullptr;
  if (!impl->Build(error)) return nullptr;
  if (!impl->text.ok()) Debug::LogWarning("UI texts are not drawn: " + impl->text.error());
  return std::unique_ptr<FrameRenderer>(new FrameRenderer(std::move(impl)));
}

FrameRenderer::FrameRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FrameRenderer::~FrameRenderer() = default;

const std::string& FrameRenderer::rendererName() const { return impl_->context->rendererName(); }
const std::string& FrameRenderer::fontError() const { return impl_->text.error(); }

const Texture2D& FrameRenderer::RenderNow() {
  Draw(Graphics::LastFrameDraws());
  return *frame_;
}

void FrameRenderer::RenderInFrame() { Draw(Graphics::CurrentFrameDraws()); }

std::function<void()> FrameRenderer::Step(std::function<bool(int frame)> when, std::function<void(int frame)> drawn) {
  return [this, when = std::move(when), drawn = std::move(drawn)] {
    const int frame = Time::frameCount();
    if (when && !when(frame)) return;
    RenderInFrame();
    if (drawn) drawn(frame);
  };
}

void FrameRenderer::Draw(const InstancedDrawList& draws) {
  Impl& m = *impl_;
  if (!m.context->MakeCurrent()) throw std::runtime_error("the renderer's GL context could not be made current");
  const int width = Screen::width();
  const int height = Screen::height();
  ++m.drawn;
  stats_ = FrameStats{};
  stats_.frame = Time::frameCount();
  stats_.width = width;
  stats_.height = height;

  m.EnsureFramebuffer(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  m.scene.Gather();
  for (const Camera* camera : m.scene.cameras) m.DrawCamera(*camera, draws, stats_);
  m.DrawUi(width, height, stats_);

  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  m.readback.resize(pixels);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m.readback.data());
  if (frame_ == nullptr || frame_->width() != width || frame_->height() != height)
    frame_ = std::make_shared<Texture2D>(width, height);
  frame_->SetPixels32(m.readback);

  m.textures->Sweep(m.drawn);
  m.meshes->Sweep(m.drawn);
  m.SweepTexts();
  if (const GLenum error = glGetError(); error != GL_NO_ERROR && !m.reportedGlError) {
    m.reportedGlError = true;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", error);
    Debug::LogError(std::string("the renderer's frame ended with GL error ") + code);
  }
}

}  // namespace engine::render
