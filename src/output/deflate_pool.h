// Threads that deflate chunks, each on a deflate state of its own, while
// the one thread that gives them takes them back in the order it gave
// them and writes them: a chunk ended by a full flush inflates on its
// own, so chunks compressed apart and laid end to end are the stream one
// state would have made of them, chunk by chunk.  At most
// jobs_per_thread chunks a thread are in flight, so memory stays bounded
// whatever the data's size.
// The threads touch nothing but the jobs and their own states: no file,
// no failure note, no registry of the run's files.
#ifndef DAREVE_OUTPUT_DEFLATE_POOL_H_
#define DAREVE_OUTPUT_DEFLATE_POOL_H_

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Chunks in flight for each thread: enough that a thread finds the next
// while the run's thread waits for the oldest, or fills one (fewer, and a
// dictd run that feeds the threads as it walks leaves them idle).
constexpr std::size_t jobs_per_thread = 4;

// One chunk to deflate, and what came of it.
struct deflate_job {
  std::vector<char> input;  // its bytes: the first `length`
  std::size_t length = 0;
  int flush = Z_FULL_FLUSH;
  std::vector<unsigned char> output;  // deflated: the first `made` bytes
  std::size_t made = 0;
  uLong crc = 0;                  // the CRC-32 of its bytes
  const char* failure = nullptr;  // the cause, when deflating failed
};

// Deflates the job's bytes on `stream`, reset first, ended as job.flush
// says, into job.output (sized for any chunk of job.input's capacity), and
// takes their CRC-32.  Returns true, or false with the cause in
// job.failure.
bool deflate_job_on(z_stream& stream, deflate_job& job);

// Makes `stream` a deflate state for chunks at `level`: raw deflate, the
// largest window, zlib's default memory and strategy.  Every chunk of a
// dictzip file is deflated on a state made here, on a pool's thread or
// not, which is why its bytes are the same for any number of threads.
// Returns true, or false when zlib has no memory for it.
bool start_chunk_stream(z_stream& stream, int level);

// Sizes `job` for chunks of up to `capacity` bytes deflated on `stream`.
void size_job(deflate_job& job, std::size_t capacity, z_stream& stream);

// Who touches what: the thread that gives the jobs (the run's) and the
// pool's threads meet only under `lock`, through the counters and `done`;
// a job belongs to the run's thread until give_job, then to the one pool
// thread that began it until it marks it done, then to the run's thread
// again once take_job returns it.
struct deflate_pool {
  std::mutex lock;
  std::condition_variable work_given;  // a job given, or stopping
  std::condition_variable job_done;    // a job deflated
  std::vector<deflate_job> jobs;       // the ring of jobs in flight: each
                                       // its owner's, as above; the ring
                                       // itself the run's thread's, sized
                                       // before the threads start
  std::vector<char> done;              // per job: deflated, not yet taken
                                       // (under `lock`)
  std::uint64_t given = 0;             // jobs given so far: written by the
                                       // run's thread under `lock`, read by
                                       // the pool's threads under it
  std::uint64_t started = 0;           // of those, begun by a thread (under
                                       // `lock`)
  std::uint64_t taken = 0;             // of those, taken back (the run's
                                       // thread alone)
  bool stopping = false;               // under `lock`
  std::vector<std::unique_ptr<z_stream>> streams;  // one a thread, each its
                                                   // thread's alone
  std::vector<std::thread> threads;    // the run's thread's

  deflate_pool() = default;
  deflate_pool(const deflate_pool&) = delete;
  deflate_pool& operator=(const deflate_pool&) = delete;
  ~deflate_pool();
};

// Starts up to `threads` threads deflating at `level` (raw deflate),
// with room for jobs_per_thread jobs a thread, each for chunks of up to
// `chunk_capacity` bytes.  Returns the threads started: fewer when the
// system gives no more, 0 when none (the caller then deflates itself).
// The threads start with interrupts held off, which they keep: an
// interrupt always lands on the thread that runs the conversion.
unsigned start_deflate_pool(deflate_pool& pool, unsigned threads, int level,
                            std::size_t chunk_capacity);

// Returns true when no job can be given before one is taken back.
bool pool_full(const deflate_pool& pool);

// Returns true when a job given is not yet taken back.
bool pool_busy(const deflate_pool& pool);

// The job to fill next; the pool must not be full.  It is the caller's
// until give_job.
deflate_job& next_job(deflate_pool& pool);

// Gives the job next_job returned to the threads.
void give_job(deflate_pool& pool);

// Waits for the oldest job given, deflated, and returns it; it is the
// caller's until the next call of next_job.  The pool must be busy.
deflate_job& take_job(deflate_pool& pool);

// Stops the threads, each once the job it is on is done (jobs not begun
// are dropped), joins them and frees the jobs.
void stop_deflate_pool(deflate_pool& pool);

#endif  // DAREVE_OUTPUT_DEFLATE_POOL_H_
