#include "output/deflate_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "watchdog.h"

namespace {

constexpr std::size_t capacity = 4096;

// `job`'s deflated bytes.
std::string deflated(const deflate_job& job) {
  return std::string(reinterpret_cast<const char*>(job.output.data()), job.made);
}

// Fills `job` with `text`, to be ended as `flush` says.
void fill(deflate_job& job, const std::string& text, int flush) {
  std::memcpy(job.input.data(), text.data(), text.size());
  job.length = text.size();
  job.flush = flush;
}

// The chunk numbered `n`: its own size and bytes.
std::string chunk(std::size_t n) {
  std::string text;
  while (text.size() < (n * 977) % capacity)
    text += "chunk " + std::to_string(n) + " of many, ";
  return text.substr(0, (n * 977) % capacity);
}

// Many chunks through pools of 1 to 4 threads come back in the order
// given, each what one state deflating it alone makes, its CRC-32 right;
// a chunk that fails says why and the pool goes on.
TEST(DeflatePool, ChunksComeBackInOrderAsOneStateMakesThem) {
  watchdog dog("DeflatePool.ChunksComeBackInOrderAsOneStateMakesThem");
  z_stream alone{};
  ASSERT_TRUE(start_chunk_stream(alone, 1));
  deflate_job reference;
  size_job(reference, capacity, alone);
  for (unsigned threads = 1; threads <= 4; ++threads) {
    deflate_pool pool;
    ASSERT_EQ(threads, start_deflate_pool(pool, threads, 1, capacity));
    std::size_t given = 0, taken = 0;
    constexpr std::size_t chunks = 50, failing = 17;
    while (taken < chunks) {
      if (given < chunks && !pool_full(pool)) {
        // An invalid flush makes deflate refuse the chunk.
        fill(next_job(pool), chunk(given), given == failing ? 99 : Z_FULL_FLUSH);
        give_job(pool);
        ++given;
        continue;
      }
      ASSERT_TRUE(pool_busy(pool));
      const deflate_job& job = take_job(pool);
      dog.progress();
      if (taken == failing) {
        EXPECT_STREQ("compression failed", job.failure);
      } else {
        fill(reference, chunk(taken), Z_FULL_FLUSH);
        ASSERT_TRUE(deflate_job_on(alone, reference));
        EXPECT_EQ(nullptr, job.failure) << taken;
        EXPECT_EQ(deflated(reference), deflated(job)) << taken << " on " << threads;
        EXPECT_EQ(reference.crc, job.crc) << taken;
      }
      ++taken;
    }
    EXPECT_FALSE(pool_busy(pool));
    stop_deflate_pool(pool);
    EXPECT_TRUE(pool.threads.empty());
  }
  deflateEnd(&alone);
}

// A pool stopped with jobs still in flight stops without them.
TEST(DeflatePool, StopsWithJobsInFlight) {
  watchdog dog("DeflatePool.StopsWithJobsInFlight");
  deflate_pool pool;
  ASSERT_EQ(2u, start_deflate_pool(pool, 2, 1, capacity));
  while (!pool_full(pool)) {
    fill(next_job(pool), chunk(5), Z_FULL_FLUSH);
    give_job(pool);
  }
  stop_deflate_pool(pool);
  EXPECT_TRUE(pool.threads.empty());
}

}  // namespace
