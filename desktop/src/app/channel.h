#pragma once
// An unbounded multi-producer, single-consumer channel. Senders are copied
// into worker threads; the one receiver stays on the UI thread and takes
// messages without waiting. Sending never blocks; once the receiver is gone a
// send drops its message and reports false.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qorven {

template <class T>
class ChannelCore {
 public:
  bool push(T message) {
    std::lock_guard lock(mutex_);
    if (!receiver_alive_) return false;
    queue_.push_back(std::move(message));
    return true;
  }
  std::optional<T> pop() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    T message = std::move(queue_.front());
    queue_.pop_front();
    return message;
  }
  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_alive_ = false;
    queue_.clear();
  }

 private:
  std::mutex mutex_;
  std::deque<T> queue_;
  bool receiver_alive_ = true;
};

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<ChannelCore<T>> core) : core_(std::move(core)) {}
  bool send(T message) const { return core_->push(std::move(message)); }

 private:
  std::shared_ptr<ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The oldest waiting message, or nothing when none waits.
  std::optional<T> try_receive() const { return core_->pop(); }

 private:
  void close() {
    if (core_) core_->close_receiver();
  }
  std::shared_ptr<ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace qorven
