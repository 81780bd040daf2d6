/*
 * Checks that four threads sending through copies of one sender lose no message, and that a send
 * reports false once the receiver is destroyed.
 */
#include "app/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qorven {
namespace {

TEST(ShellChannel, OrderAcrossSendersAndAfterTheReceiverIsGone) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_FALSE(receiver.try_receive());

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([copy = sender, t] {
      // The number carries its origin: 2057 is message 57 of thread 2, taken apart below by / and
      // %.
      for (int i = 0; i < 100; ++i) copy.send(t * 1000 + i);
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<int> last(4, -1);
  int count = 0;
  while (auto message = receiver.try_receive()) {
    const int t = *message / 1000;
    EXPECT_GT(*message % 1000, last[t]);  // each sender's messages keep their order
    last[t] = *message % 1000;
    ++count;
  }
  EXPECT_EQ(count, 400);

  EXPECT_TRUE(sender.send(1));
  { auto gone = std::move(receiver); }
  EXPECT_FALSE(sender.send(2));
}

}  // namespace
}  // namespace qorven
