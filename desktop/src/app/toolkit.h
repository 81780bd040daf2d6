#pragma once
// The handle on the window's toolkit that the application keeps beyond one
// frame. Worker threads hold a copy only to ask for a repaint; textures are
// made and released on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include <imgui.h>

namespace qorven {

class Toolkit;

// A texture owned by the UI; dropping it releases it in the toolkit.
class Texture {
 public:
  Texture(std::shared_ptr<Toolkit> owner, ImTextureID id) : owner_(std::move(owner)), id_(id) {}
  Texture(Texture&& other) noexcept : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, nullptr)) {}
  Texture& operator=(Texture&& other) noexcept;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() { release(); }

  ImTextureID id() const { return id_; }

 private:
  void release();
  std::shared_ptr<Toolkit> owner_;
  ImTextureID id_ = nullptr;
};

class Toolkit : public std::enable_shared_from_this<Toolkit> {
 public:
  virtual ~Toolkit() = default;
  // Wakes the UI thread so that it draws a frame; any thread may call it.
  virtual void request_repaint() = 0;
  // UI thread: a texture of RGBA pixels with straight alpha, as the toolkit's
  // renderer blends them (width x height x 4 bytes), linear filtering,
  // clamped edges, no mipmaps.
  Texture create_texture(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    return Texture(shared_from_this(), make_texture(width, height, rgba));
  }

 private:
  friend class Texture;
  virtual ImTextureID make_texture(std::uint32_t width, std::uint32_t height,
                                   std::span<const std::uint8_t> rgba) = 0;
  virtual void release_texture(ImTextureID id) = 0;
};

using ToolkitHandle = std::shared_ptr<Toolkit>;

// The repaint request a worker thread carries: it keeps the toolkit alive.
inline std::function<void()> repaint_of(const ToolkitHandle& toolkit) {
  return [toolkit] { toolkit->request_repaint(); };
}

inline Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::move(other.owner_);
    id_ = std::exchange(other.id_, nullptr);
  }
  return *this;
}

inline void Texture::release() {
  if (owner_ && id_) owner_->release_texture(id_);
  id_ = nullptr;
}

}  // namespace qorven
