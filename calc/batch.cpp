// The batch: CSV requests in, one record per request out, in the same order.
//
// Memory stays the same for any input: the input is read through one fixed
// buffer and parsed by libcsv (RFC 4180: fields quoted or not, quotes doubled
// inside quotes, line ends LF, CR LF or CR, also inside a quoted field), a
// record is held only while it is worked on and never beyond kMaxRecord
// characters, and the output goes through the fixed buffer of Output, which
// is written out before every read that may wait, so a pipeline sees each
// result as soon as its request is in.
#include "calc/batch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace bcross::calc {

// ---------------------------------------------------------------------------
// The requests.

namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Every column some family reads, once.
std::vector<std::string_view> family_column_names() {
  std::vector<std::string_view> all;
  for (const Family* family : families())
    for (const char* column : family->columns)
      if (std::find(all.begin(), all.end(), std::string_view(column)) == all.end())
        all.emplace_back(column);
  return all;
}

}  // namespace

// The columns of the header that the batch reads: kind, for, and each
// family's; a name given twice is an unusable header.
bool Batch::find_columns(const Record& record, std::string& problem) {
  static const std::vector<std::string_view> kKnown = family_column_names();
  std::vector<int> known(kKnown.size(), -1);
  for (std::size_t i = 0; problem.empty() && i < record.size(); ++i) {
    const std::string_view name = record.field(i);
    names_.emplace_back(name);
    int* slot = nullptr;
    if (same_name(trim(name), "kind")) slot = &kind_column_;
    if (same_name(trim(name), "for")) slot = &for_column_;
    for (std::size_t k = 0; !slot && k < kKnown.size(); ++k)
      if (same_name(trim(name), kKnown[k])) slot = &known[k];
    if (slot && *slot >= 0) problem = "the header names the column " + std::string(name) + " twice";
    if (slot) *slot = static_cast<int>(i);
  }
  for (const Family* family : families()) {
    std::vector<int>& columns = family_columns_.emplace_back();
    for (const char* column : family->columns)
      columns.push_back(known[std::find(kKnown.begin(), kKnown.end(), std::string_view(column)) -
                              kKnown.begin()]);
  }
  return problem.empty();
}

// JSON keys must differ: a name given again gets its place ("id", "id#2"),
// also where two names differ only in bytes that are not UTF-8 (each becomes
// U+FFFD).
void Batch::json_keys() {
  std::vector<std::string> valid;
  for (const std::string& name : names_)
    valid.push_back(nlohmann::json::parse(json_string(name)).get<std::string>());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    auto taken = [&](const std::string& key) {
      for (std::size_t k = 0; k < i; ++k)
        if (json_keys_[k] == key) return true;
      for (std::size_t k = i + 1; k < valid.size(); ++k)
        if (valid[k] == key && key != valid[i]) return true;
      return false;
    };
    std::string key = valid[i];
    for (std::size_t n = 2; taken(key); ++n) key = valid[i] + "#" + std::to_string(n);
    json_keys_.push_back(std::move(key));
  }
}

bool Batch::header(const Record& record) {
  std::string problem = record.problem;
  if (problem.empty() && find_columns(record, problem) && kind_column_ < 0 && !options_.kind)
    problem = "the header names no kind column, and no --kind is given";
  if (!problem.empty()) {
    message("header: " + problem);
    return false;
  }
  json_keys();
  if (options_.format == Format::kCsv) {
    const std::string_view answer = options_.precise ? kPreciseAnswerColumns : kAnswerColumns;
    for (const std::string& name : names_) {
      header_line_.add_csv(output_name(name, answer),
                           true);  // an empty name too: it stays a column
      header_line_.add(',');
    }
    header_line_.add(answer);
    header_line_.add('\n');
    if (!options_.command_line) out_.add(header_line_.view());
  }
  return true;
}

// An input column named as an answer column (in any case) gets "input_" in
// front, again while the name is an answer column's or another input column's:
// result,input_result becomes input_input_result,input_result.
std::string Batch::output_name(const std::string& name, std::string_view answer) const {
  const auto taken = [&](std::string_view candidate, bool by_input) {
    for (std::size_t at = 0; at <= answer.size();) {
      const std::size_t end = std::min(answer.find(',', at), answer.size());
      if (same_name(candidate, answer.substr(at, end - at))) return true;
      at = end + 1;
    }
    if (by_input)
      for (const std::string& other : names_)
        if (same_name(candidate, other)) return true;
    return false;
  };
  std::string shown = name;
  while (taken(shown, shown != name)) shown.insert(0, "input_");
  return shown;
}

std::string_view Batch::value(const Record& record, int column) const {
  return column >= 0 ? trim(record.field(static_cast<std::size_t>(column))) : std::string_view{};
}

void Batch::prepare(Slot& slot) const {
  const Record& record = slot.record;
  slot.readable = false;
  slot.problem.clear();
  slot.echo = false;
  if (!record.problem.empty()) {
    slot.problem = record.problem;
    return;
  }
  if (record.size() != names_.size()) {
    slot.problem = "the record has " + std::to_string(record.size()) + " fields, the header " +
                   std::to_string(names_.size());
    return;
  }
  slot.echo = true;
  const std::string_view kind = value(record, kind_column_);
  const KindEntry* entry = options_.kind;
  slot.family =
      kind.empty() ? (entry ? find_family(entry->name) : nullptr) : find_family(kind, &entry);
  if (!slot.family) {
    slot.problem =
        kind.empty() ? "the kind is missing" : "unknown kind '" + std::string(kind) + "'";
    return;
  }
  const std::vector<int>& columns =
      family_columns_[std::find(families().begin(), families().end(), slot.family) -
                      families().begin()];
  slot.texts.clear();
  for (int column : columns) slot.texts.push_back(value(record, column));
  Fields& fields = slot.fields;
  fields.kind = entry;
  fields.solve_for = value(record, for_column_);
  if (fields.solve_for.empty() && options_.solve_for)
    fields.solve_for = std::string_view(&options_.solve_for, 1);
  fields.texts = slot.texts;
  fields.precise = options_.precise;
  fields.command_line = options_.command_line;
  slot.readable = true;
}

void Batch::compute(Slot& slot, bool stream_reports) const {
  slot.log.start(options_.reports, slot.record.line, stream_reports, slot.index);
  slot.outcome = Outcome{};
  if (!slot.readable) return;
  slot.problem = slot.family->answer(slot.fields, &slot.log, slot.outcome);
  slot.readable = slot.problem.empty();
}

void Batch::format(Slot& slot) const {
  std::string problem;
  if (!slot.readable) problem = "line " + std::to_string(slot.record.line) + ": " + slot.problem;
  const Answer answer{slot.readable ? &slot.outcome : nullptr,
                      problem,
                      slot.outcome.reports,
                      options_.full,
                      options_.precise,
                      !slot.readable || slot.outcome.probability};
  Text& text = slot.text;
  text.clear();
  if (options_.command_line && options_.format == Format::kPlain) {
    if (slot.outcome.error == 0) add_plain_value(text, answer, options_.crossing);
    return;
  }
  if (options_.format == Format::kJson) return format_json(slot, answer);
  if (options_.command_line) text.add(header_line_.view());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) text.add(',');
    if (slot.echo) text.add_csv(slot.record.field(i));
  }
  add_csv_answer(text, answer);
}

// The record of a batch keeps the input apart, its fields as strings under
// "input"; that of a command line has the request's fields at the top, each
// a number where it is one (null where empty).
void Batch::format_json(Slot& slot, const Answer& answer) const {
  nlohmann::ordered_json& json = slot.json;
  if (options_.command_line) {
    json = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const std::string_view field = slot.record.field(i);
      json[json_keys_[i]] = field.empty() ? nlohmann::ordered_json() : json_value(field);
    }
    add_json_answer(json, answer);
    return add_json_record(slot.text, json);
  }
  // The slot's record keeps its keys from request to request; its strings
  // keep their storage.
  if (!json.is_object()) {
    json["line"] = 0;
    nlohmann::ordered_json& input = json["input"] = nlohmann::ordered_json::object();
    for (const std::string& key : json_keys_) input[key] = nullptr;
  }
  json["line"] = slot.record.line;
  auto field = json["input"].begin();
  for (std::size_t i = 0; i < names_.size(); ++i, ++field) {
    if (!slot.echo) {
      *field = nullptr;
    } else if (field->is_string()) {
      field->get_ref<std::string&>().assign(slot.record.field(i));
    } else {
      *field = std::string(slot.record.field(i));
    }
  }
  add_json_answer(json, answer);
  add_json_record(slot.text, json);
}

void Batch::emit(Slot& slot) {
  ++requests_;
  if (!slot.readable || slot.outcome.error != 0) {
    if (failed_++ == 0) first_failed_ = slot.record.line;
  }
  last_error_ = slot.outcome.error;
  last_precise_ = slot.outcome.precise;
  slot.log.write_pending(slot.outcome.reports);
  out_.add(slot.text.view());
  out_.flush_if_full();
  if (progress_) progress_->update(requests_, slot.record.end);
}

int Batch::finish(const std::string& read_failure) {
  out_.flush();
  if (options_.command_line) {
    if (last_error_ == 0) return 0;
    message(std::to_string(last_error_) + ": " + error_text(last_error_, last_precise_));
    return 1;
  }
  if (const int signal = Interruption::caught()) {
    message(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + " after " +
            std::to_string(requests_) + (requests_ == 1 ? " request" : " requests"));
    return 128 + signal;
  }
  if (!read_failure.empty()) {
    message(read_failure);
    return 2;
  }
  if (failed_ == 0) return 0;
  message(std::to_string(failed_) + " of " + std::to_string(requests_) +
          " requests failed, the first on line " + std::to_string(first_failed_));
  return 1;
}

// ---------------------------------------------------------------------------
// Interruption.

namespace {

volatile std::sig_atomic_t caught_signal = 0;
int wake_writer = -1;

constexpr int kStopSignals[2] = {SIGINT, SIGTERM};

// Async-signal-safe: a flag and a byte into a pipe (full or not, it is
// readable), errno kept for the code the signal interrupted.
void on_stop_signal(int signal) {
  const int saved = errno;
  caught_signal = signal;
  const char byte = 0;
  (void)!::write(wake_writer, &byte, 1);
  errno = saved;
}

}  // namespace

Interruption::Interruption() {
  caught_signal = 0;
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
  wake_writer = pipe_[1];
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Once: a second signal finds the default action and ends the process.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kStopSignals[i], &action, &previous_[i]);
}

Interruption::~Interruption() {
  for (int i = 0; i < 2; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  wake_writer = -1;
  for (int fd : pipe_)
    if (fd >= 0) ::close(fd);
}

int Interruption::caught() { return caught_signal; }

// ---------------------------------------------------------------------------
// Several jobs.

namespace {

// The requests in flight: a ring of slots that the reader (the calling
// thread) fills in input order, the workers prepare, compute and format in
// any order, and the reader writes out in input order. A slot is reused only
// once it has been written, so memory stays that of the ring.
class Window {
 public:
  Window(Batch& batch, int jobs, Output& out)
      : batch_(batch), out_(out), jobs_(jobs), slots_(new Slot[kSlots]) {
    for (long i = 0; i < kSlots; ++i) slots_[i].log.take_turns(&Window::wait_turn, this);
    alone_slot_.log.take_turns(&Window::wait_turn, this);
    // SIGINT and SIGTERM go to the reader, which may be waiting for input:
    // the workers are started with them blocked.
    sigset_t stop, previous;
    sigemptyset(&stop);
    for (int signal : kStopSignals) sigaddset(&stop, signal);
    pthread_sigmask(SIG_BLOCK, &stop, &previous);
    for (int j = 0; j < jobs; ++j) workers_.emplace_back([this] { work(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ~Window() { stop(); }

  // Reads every request of `reader` and writes its record; after a stop
  // signal, only those done by then that no request still in work precedes.
  void run(CsvReader& reader) {
    for (;;) {
      while (read_ - emitted_ < kSlots) {
        if (Interruption::caught()) return emit_ready();
        // (computed by the reader itself, a request goes out before the next
        // is read: one slot serves them all, and stays in the cache)
        Slot& slot = alone_ ? alone_slot_ : slots_[read_ % kSlots];
        slot.index = read_;
        if (!reader.next(slot.record)) {
          publish();
          emit_until(read_);
          return;
        }
        ++read_;
        if (alone_) {
          compute_alone(slot);
          continue;
        }
        if (read_ - published_ >= kPublish) publish();
        emit_ready();
        if (read_ % kSlots == 0) watch_costs();
      }
      publish();
      emit_until(emitted_ + 1);  // the ring is full: wait for the oldest
    }
  }

  // Before a read that would wait: everything read so far goes out.
  void drain() {
    publish();
    emit_until(read_);
    out_.flush();
  }

 private:
  static constexpr long kSlots = 1024;
  static constexpr long kPublish = 64;  // slots handed to the workers at once

  // Requests that cost less than handing them over (about a microsecond:
  // the closed forms of windows from 0) are computed by the reader itself,
  // one after another as with one job; once a quarter of them cost more, the
  // workers take them, until a ring of them has cost less on average.
  static constexpr std::chrono::nanoseconds kWorthHandingOver{5000};
  static constexpr int kGroup = 8;

  void compute_alone(Slot& slot) {
    // Those before it that the workers hold or have yet to take, first.
    publish(slot.index);
    emit_until(slot.index);
    if (emitted_ != slot.index || Interruption::caught()) return;  // a stop signal came first
    // Timed by groups of 8 in a row, the clock read once a group: read per
    // request, it cost as much as the cheapest requests themselves.
    if (timed_ % kGroup == 0) group_start_ = std::chrono::steady_clock::now();
    batch_.prepare(slot);
    batch_.compute(slot, true);  // nothing before it is waiting: its reports may go out at once
    batch_.format(slot);
    // A quarter of the groups of 64 in a row, so that a request the system
    // merely interrupted does not count.
    if (++timed_ % kGroup == 0)
      slow_ += std::chrono::steady_clock::now() - group_start_ > kGroup * kWorthHandingOver;
    if (timed_ == 64) {
      if (slow_ >= 64 / kGroup / 4) alone_ = false;
      timed_ = slow_ = 0;
    }
    alone_through_ = read_;
    batch_.emit(slot);
    next_turn();
  }

  void watch_costs() {
    const long count = handed_count_.exchange(0);
    const long nanoseconds = handed_nanoseconds_.exchange(0);
    if (count > 0 && nanoseconds < kWorthHandingOver.count() * count) alone_ = true;
  }

  void publish() { publish(read_); }

  // Hands the workers the requests before `end`.
  void publish(long end) {
    // The requests the reader computed itself are not for the workers.
    if (std::max(published_, alone_through_) >= end) return;
    {
      std::lock_guard lock(mutex_);
      claimed_ = std::max(claimed_, alone_through_);
      published_ = end;
      unclaimed_.store(published_ - claimed_, std::memory_order_relaxed);
    }
    work_.notify_all();
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  void work() {
    for (;;) {
      long first = 0, last = 0;
      // Work comes in shares of kPublish requests: a short wait for the
      // next share costs less than going to sleep and being woken.
      for (int spin = 0; spin < 64 && unclaimed_.load(std::memory_order_relaxed) == 0; ++spin)
        std::this_thread::yield();
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return claimed_ < published_ || stopping_; });
        if (claimed_ >= published_) return;
        claim(first, last);
      }
      process(first, last);
      wake_reader();
    }
  }

  // A share of what is waiting, so that the last requests spread too.
  // Called with the mutex held and work waiting.
  void claim(long& first, long& last) {
    const long waiting = published_ - claimed_;
    first = claimed_;
    last = first + std::clamp(waiting / (2 * jobs_), 1L, 16L);
    claimed_ = last;
    unclaimed_.store(published_ - claimed_, std::memory_order_relaxed);
  }

  void process(long first, long last) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = first; i < last; ++i) {
      Slot& slot = slots_[i % kSlots];
      batch_.prepare(slot);
      batch_.compute(slot, false);
      batch_.format(slot);
      slot.done.store(i, std::memory_order_release);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    handed_nanoseconds_ += std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    handed_count_ += last - first;
  }

  // The reader, rather than wait, computes a share itself; not where a
  // request may have to wait for its turn to write its reports, since the
  // reader is the one who writes the requests before it.
  bool help() {
    if (batch_.reports_wait_for_turn()) return false;
    long first = 0, last = 0;
    {
      std::lock_guard lock(mutex_);
      if (claimed_ >= published_) return false;
      claim(first, last);
    }
    process(first, last);
    return true;
  }

  // The reader waits on `progress_` when it cannot go on; a worker wakes it
  // after each share of work (not after each request: that would cost a
  // system call per request).
  void wake_reader() {
    progress_.fetch_add(1, std::memory_order_release);
    progress_.notify_one();
  }

  // Writes the slots before `end` in order, waiting for them to be done
  // (after a stop signal: no longer).
  void emit_until(long end) {
    for (;;) {
      emit_ready();
      if (emitted_ >= end || Interruption::caught()) return;
      const unsigned seen = progress_.load(std::memory_order_acquire);
      if (slots_[emitted_ % kSlots].done.load(std::memory_order_acquire) == emitted_) continue;
      if (help()) continue;
      progress_.wait(seen, std::memory_order_acquire);
    }
  }

  // Writes the slots that are done, in order, without waiting.
  void emit_ready() {
    for (; emitted_ < read_; next_turn()) {
      Slot& slot = slots_[emitted_ % kSlots];
      if (slot.done.load(std::memory_order_acquire) != emitted_) return;
      batch_.emit(slot);
    }
  }

  void next_turn() {
    ++emitted_;
    if (turn_waiters_.load() > 0) {
      std::lock_guard lock(mutex_);
      turn_.notify_all();
    }
  }

  // A request with more reports than its slot keeps waits until every
  // request before it is out; then its reports go out as they come.
  static void wait_turn(void* self, long index) {
    auto& w = *static_cast<Window*>(self);
    w.wake_reader();  // the requests before this one may all be done
    std::unique_lock lock(w.mutex_);
    ++w.turn_waiters_;
    w.turn_.wait(lock, [&] { return w.emitted_.load() == index; });
    --w.turn_waiters_;
  }

  Batch& batch_;
  Output& out_;
  const long jobs_;
  std::unique_ptr<Slot[]> slots_;
  Slot alone_slot_;  // the request the reader computes itself
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable turn_;
  long published_ = 0;               // under mutex_
  long claimed_ = 0;                 // under mutex_
  std::atomic<long> unclaimed_ = 0;  // published_ - claimed_, for a look without the mutex
  bool stopping_ = false;
  long read_ = 0;                  // the reader's own
  std::atomic<long> emitted_ = 0;  // written by the reader only
  std::atomic<int> turn_waiters_ = 0;
  std::atomic<unsigned> progress_ = 0;
  bool alone_ = true;       // the reader computes the requests itself
  long alone_through_ = 0;  // the requests before this one it did
  int timed_ = 0;           // of the last requests it did,
  int slow_ = 0;            // the groups that cost more than handing them over
  std::chrono::steady_clock::time_point group_start_;
  std::atomic<long> handed_count_ = 0;        // requests the workers computed,
  std::atomic<long> handed_nanoseconds_ = 0;  // and their time, since the last look
};

bool would_wait(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 0;
}

}  // namespace

namespace {

// The progress line where it is asked for (by default: where the error
// stream is a terminal), with the input's size where it is a file.
bool progress_shown(ProgressPolicy policy) {
  return policy == ProgressPolicy::kOn ||
         (policy == ProgressPolicy::kAuto && ::isatty(STDERR_FILENO) == 1);
}

long long input_size(int input) {
  struct stat status {};
  if (::fstat(input, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const off_t at = ::lseek(input, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<long long>(status.st_size - at);
}

}  // namespace

int run_batch(int input, const BatchOptions& options, Output& out) {
  const Interruption interruption;
  const bool shown = progress_shown(options.progress);
  ProgressLine progress(shown, shown ? input_size(input) : 0);
  Batch batch(options, out);
  batch.show_progress(&progress);
  if (options.jobs > 1) {
    Window* window = nullptr;
    CsvReader reader(
        input,
        [&] {
          if (!window) return out.flush();
          if (would_wait(input)) window->drain();
        },
        interruption.wake());
    Slot first;
    if (!reader.next(first.record)) return batch.finish(reader.failure());
    if (!batch.header(first.record)) return 2;
    Window parallel(batch, options.jobs, out);
    window = &parallel;
    parallel.run(reader);
    window = nullptr;
    // Stopped by a signal, the requests still in work are not waited for:
    // the process ends without unwinding, as when output is lost.
    if (Interruption::caught()) std::_Exit(batch.finish(reader.failure()));
    return batch.finish(reader.failure());
  }
  CsvReader reader(
      input, [&] { out.flush(); }, interruption.wake());
  Slot slot;
  if (!reader.next(slot.record)) return batch.finish(reader.failure());  // no header: no request
  if (!batch.header(slot.record)) return 2;
  while (!Interruption::caught() && reader.next(slot.record)) {
    batch.prepare(slot);
    batch.compute(slot, true);
    batch.format(slot);
    batch.emit(slot);
  }
  return batch.finish(reader.failure());
}

}  // namespace bcross::calc
