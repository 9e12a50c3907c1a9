// Matrix4x4: a 4×4 float matrix for object-to-world transforms.
//
// Stored column by column (element (row, column) at m[column * 4 + row]), the layout a GPU
// takes instance matrices in, so a block of them can be uploaded as it is. Points are
// column vectors: M * p. TRS builds translation × rotation × scale, the matrix that places
// an object with those world values. A plain value type, safe to copy between threads.
#pragma once

#include <array>

#include "platform/engine/quaternion.h"
#include "platform/engine/vector3.h"

namespace engine {

struct Matrix4x4 {
  std::array<float, 16> m{};

  static constexpr Matrix4x4 zero() { return {}; }
  static constexpr Matrix4x4 identity() {
    Matrix4x4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
  }

  constexpr float operator()(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
  constexpr float& operator()(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }

  static constexpr Matrix4x4 Translate(Vector3 t) {
    Matrix4x4 r = identity();
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
  }

  static constexpr Matrix4x4 Scale(Vector3 s) {
    Matrix4x4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    r(3, 3) = 1.0f;
    return r;
  }

  // The rotation of a unit quaternion.
  static constexpr Matrix4x4 Rotate(Quaternion q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r = identity();
    r(0, 0) = 1.0f - 2.0f * (yy + zz);
    r(0, 1) = 2.0f * (xy - wz);
    r(0, 2) = 2.0f * (xz + wy);
    r(1, 0) = 2.0f * (xy + wz);
    r(1, 1) = 1.0f - 2.0f * (xx + zz);
    r(1, 2) = 2.0f * (yz - wx);
    r(2, 0) = 2.0f * (xz - wy);
    r(2, 1) = 2.0f * (yz + wx);
    r(2, 2) = 1.0f - 2.0f * (xx + yy);
    return r;
  }

  // Translation × rotation × scale, written out so that building thousands of instance
  // matrices costs no full matrix products.
  static constexpr Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 r = Rotate(rotation);
    for (int row = 0; row < 3; ++row) {
      r(row, 0) *= scale.x;
      r(row, 1) *= scale.y;
      r(row, 2) *= scale.z;
    }
    r(0, 3) = position.x;
    r(1, 3) = position.y;
    r(2, 3) = position.z;
    return r;
  }

  constexpr Matrix4x4 operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int column = 0; column < 4; ++column)
      for (int row = 0; row < 4; ++row) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += (*this)(row, k) * o(k, column);
        r(row, column) = sum;
      }
    return r;
  }

  // The point moved by this matrix (its projective row ignored, as for any affine transform).
  constexpr Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {(*this)(0, 0) * p.x + (*this)(0, 1) * p.y + (*this)(0, 2) * p.z + (*this)(0, 3),
            (*this)(1, 0) * p.x + (*this)(1, 1) * p.y + (*this)(1, 2) * p.z + (*this)(1, 3),
            (*this)(2, 0) * p.x + (*this)(2, 1) * p.y + (*this)(2, 2) * p.z + (*this)(2, 3)};
  }

  constexpr Vector3 GetPosition() const { return {(*this)(0, 3), (*this)(1, 3), (*this)(2, 3)}; }

  friend constexpr bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

}  // namespace engine
