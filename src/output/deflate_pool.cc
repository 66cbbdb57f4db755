#include "output/deflate_pool.h"

#include <system_error>

#include "common/platform.h"

namespace {

// One thread's work: deflates the jobs given, in the order given, on its
// own state, until the pool stops.
void deflate_jobs(deflate_pool* pool, z_stream* stream) {
  std::unique_lock<std::mutex> hold(pool->lock);
  for (;;) {
    pool->work_given.wait(hold, [pool] { return pool->stopping || pool->started < pool->given; });
    if (pool->stopping)
      return;
    const std::size_t slot = static_cast<std::size_t>(pool->started++ % pool->jobs.size());
    hold.unlock();
    deflate_job_on(*stream, pool->jobs[slot]);
    hold.lock();
    pool->done[slot] = 1;
    pool->job_done.notify_all();
  }
}

// Ends the states of `pool` from the `keep`th on.
void end_streams(deflate_pool& pool, std::size_t keep) {
  for (std::size_t i = keep; i < pool.streams.size(); ++i)
    deflateEnd(pool.streams[i].get());
  pool.streams.resize(keep);
}

}  // namespace

bool start_chunk_stream(z_stream& stream, int level) {
  stream = z_stream{};
  return deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

bool deflate_job_on(z_stream& stream, deflate_job& job) {
  job.made = 0;
  job.failure = nullptr;
  job.crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(job.input.data()),
                  static_cast<uInt>(job.length));
  if (deflateReset(&stream) != Z_OK) {
    job.failure = "out of memory";
    return false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(job.input.data());
  stream.avail_in = static_cast<uInt>(job.length);
  stream.next_out = job.output.data();
  stream.avail_out = static_cast<uInt>(job.output.size());
  const int status = deflate(&stream, job.flush);
  if (status != (job.flush == Z_FINISH ? Z_STREAM_END : Z_OK) || stream.avail_in != 0) {
    job.failure = "compression failed";
    return false;
  }
  job.made = job.output.size() - stream.avail_out;
  return true;
}

void size_job(deflate_job& job, std::size_t capacity, z_stream& stream) {
  job.input.resize(capacity);
  job.length = 0;
  // Room for what deflate makes of the most incompressible chunk, and the
  // flush's marker after it.
  job.output.resize(deflateBound(&stream, static_cast<uLong>(capacity)) + 64);
}

unsigned start_deflate_pool(deflate_pool& pool, unsigned threads, int level,
                            std::size_t chunk_capacity) {
  stop_deflate_pool(pool);
  pool.given = pool.started = pool.taken = 0;
  pool.stopping = false;
  for (unsigned i = 0; i < threads; ++i) {
    auto stream = std::make_unique<z_stream>();
    if (!start_chunk_stream(*stream, level))
      break;
    pool.streams.push_back(std::move(stream));
  }
  if (pool.streams.empty())
    return 0;
  pool.jobs.resize(jobs_per_thread * pool.streams.size());
  for (deflate_job& job : pool.jobs)
    size_job(job, chunk_capacity, *pool.streams.front());
  pool.done.assign(pool.jobs.size(), 0);
  // The threads inherit the interrupts held off: a signal then lands on
  // this thread, which alone changes the registry of the run's files.
  const interrupt_hold hold = hold_interrupts();
  for (const auto& stream : pool.streams) {
    try {
      pool.threads.emplace_back(deflate_jobs, &pool, stream.get());
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: work with those it gave
    }
  }
  release_interrupts(hold);
  end_streams(pool, pool.threads.size());
  // The jobs in flight for each thread that started.
  pool.jobs.resize(jobs_per_thread * pool.threads.size());
  pool.done.resize(pool.jobs.size());
  return static_cast<unsigned>(pool.threads.size());
}

bool pool_full(const deflate_pool& pool) {
  return pool.given - pool.taken == pool.jobs.size();
}

bool pool_busy(const deflate_pool& pool) {
  return pool.given > pool.taken;
}

deflate_job& next_job(deflate_pool& pool) {
  return pool.jobs[static_cast<std::size_t>(pool.given % pool.jobs.size())];
}

void give_job(deflate_pool& pool) {
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    ++pool.given;
  }
  pool.work_given.notify_one();
}

deflate_job& take_job(deflate_pool& pool) {
  const std::size_t slot = static_cast<std::size_t>(pool.taken % pool.jobs.size());
  std::unique_lock<std::mutex> hold(pool.lock);
  pool.job_done.wait(hold, [&pool, slot] { return pool.done[slot] != 0; });
  pool.done[slot] = 0;
  ++pool.taken;
  return pool.jobs[slot];
}

void stop_deflate_pool(deflate_pool& pool) {
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.stopping = true;
  }
  pool.work_given.notify_all();
  for (std::thread& thread : pool.threads)
    thread.join();
  pool.threads.clear();
  end_streams(pool, 0);
  pool.jobs.clear();
  pool.done.clear();
}

deflate_pool::~deflate_pool() {
  stop_deflate_pool(*this);
}
