#include "cli/batch_pipeline.h"

#include <string_view>
#include <system_error>

#include "cli/batch_row.h"

namespace ketrano {

TBatchPipeline::TBatchPipeline(const TBatchColumns& columns, TBatchOutput& output,
                               unsigned threads, const TBatchOptions& options)
    : Columns_(columns),
      Output_(output),
      Threads_(threads),
      MaxInFlight_(kChunksPerThread * threads),
      Options_(options) {}

TBatchPipeline::~TBatchPipeline() { Close(); }

bool TBatchPipeline::Submit(TBatchChunk chunk, std::vector<TCsvRecord>& spare,
                            std::string& text) {
  std::unique_lock lock(Mutex_);
  if (!SpareRecords_.empty()) {
    spare = std::move(SpareRecords_.back());
    SpareRecords_.pop_back();
  }
  if (!SpareTexts_.empty()) {
    text = std::move(SpareTexts_.back());
    SpareTexts_.pop_back();
  }
  if (Output_.Sealed()) Summary_.Sealed = true;  // from outside, between two reads
  // Full, the reader waits until half the chunks are written, then reads on for several:
  // waking a thread costs far more on some virtual machines than a chunk's bookkeeping.
  if (Chunks_.size() >= MaxInFlight_) {
    Room_.wait(lock, [&] { return Chunks_.size() <= MaxInFlight_ / 2 || Ending(); });
  }
  if (Ending()) {
    Work_.notify_all();
    return false;
  }
  Chunks_.push_back(std::make_unique<TBatchChunk>(std::move(chunk)));
  Work_.notify_one();
  // A worker per chunk waiting, up to the number of threads: a short batch starts no more
  // threads than it has chunks.
  if (Workers_.size() < Threads_ && Workers_.size() < ++Submitted_ && StartFailure_.empty()) {
    try {
      Workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error& error) {
      // A limit on processes or memory: the threads that did start do the work, and with none
      // this one does.
      StartFailure_ = std::string("cannot start a thread: ") + error.code().message();
      if (Options_.OnFewerThreads) {
        const auto computing = static_cast<unsigned>(std::max<std::size_t>(Workers_.size(), 1));
        lock.unlock();
        Options_.OnFewerThreads(computing, static_cast<unsigned>(Threads_), StartFailure_);
        lock.lock();
      }
    }
  }
  if (Workers_.empty()) {
    while (Next_ < Chunks_.size() && !Ending()) ComputeNext(lock);
  }
  return !Ending();
}

TBatchSummary TBatchPipeline::Finish() {
  Close();
  if (Failure_) std::rethrow_exception(Failure_);
  return Summary_;
}

void TBatchPipeline::Close() {
  {
    std::lock_guard lock(Mutex_);
    Closing_ = true;
    Work_.notify_all();
  }
  Workers_.clear();  // joins
}

void TBatchPipeline::Work() {
  std::unique_lock lock(Mutex_);
  for (;;) {
    Work_.wait(lock, [&] { return Next_ < Chunks_.size() || Closing_ || Ending(); });
    if (Ending() || Next_ >= Chunks_.size()) return;
    ComputeNext(lock);
  }
}

// Computes the first chunk no thread has taken, the lock released meanwhile, and writes what is
// done unless another thread is writing.
void TBatchPipeline::ComputeNext(std::unique_lock<std::mutex>& lock) {
  TBatchChunk& chunk = *Chunks_[Next_++];
  if (!SpareTexts_.empty()) {
    chunk.Lines = std::move(SpareTexts_.back());
    SpareTexts_.pop_back();
  }
  lock.unlock();
  Compute(chunk);
  lock.lock();
  chunk.Done = true;
  if (!Writing_) WriteDone(lock);
}

void TBatchPipeline::Compute(TBatchChunk& chunk) const {
  std::vector<std::string_view> fields;
  const auto append = [&](const TBatchRow& row) {
    if (!AppendBatchRow(Columns_, row, chunk.Lines) && chunk.Unread++ == 0) {
      chunk.FirstUnreadLine = row.Line;
    }
  };
  for (const TCsvRecord& record : chunk.Records) {
    fields.clear();
    for (std::size_t k = 0; k < record.Fields.size(); ++k) fields.push_back(record.Fields[k]);
    append({fields, record.FieldCount, record.Line, record.LastLine, record.Error, {}});
  }
  TLineNumber line = chunk.PlainFirstLine;
  for (std::string_view rest = chunk.Plain; !rest.empty(); ++line) {
    const std::size_t end = rest.find('\n');  // every plain line ends in one
    std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.empty()) continue;  // a blank line is no record
    // Kept as the reader keeps them: one more than the header has tells a wrong count.
    const std::size_t count = SplitPlainLine(text, Columns_.Names.size() + 1, fields);
    append({fields, count, line, line, {}, text});
  }
}

// Writes the finished chunks at the front, the lock released while writing.
void TBatchPipeline::WriteDone(std::unique_lock<std::mutex>& lock) {
  Writing_ = true;
  while (!Chunks_.empty() && Chunks_.front()->Done && !Ending()) {
    const std::unique_ptr<TBatchChunk> chunk = std::move(Chunks_.front());
    Chunks_.pop_front();
    --Next_;
    if (Chunks_.size() <= MaxInFlight_ / 2) Room_.notify_one();
    lock.unlock();
    bool written = false;
    std::exception_ptr failure;
    try {
      written = Output_.Write(chunk->Lines, chunk->Rows, chunk->InputEnd);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    const std::size_t rows = chunk->Rows;
    // Its room serves chunks still to come: a chunk's lines are some 50 KiB, and allocating
    // and freeing that much for every chunk went to the system each time. Its plain text and
    // its records go back to the reader likewise.
    for (std::string* text : {&chunk->Lines, &chunk->Plain}) {
      if (SpareTexts_.size() >= 2 * MaxInFlight_ || text->empty()) continue;
      text->clear();
      SpareTexts_.push_back(std::move(*text));
    }
    if (SpareRecords_.size() < MaxInFlight_ && !chunk->Records.empty()) {
      SpareRecords_.push_back(std::move(chunk->Records));
    }
    if (failure) {
      Failure_ = failure;
    } else if (!written) {
      Summary_.Sealed = true;
    } else {
      Summary_.Rows += rows;
      if (chunk->Unread > 0 && Summary_.Unread == 0) {
        Summary_.FirstUnreadLine = chunk->FirstUnreadLine;
      }
      Summary_.Unread += chunk->Unread;
    }
  }
  Writing_ = false;
  if (Ending()) {
    Room_.notify_one();
    Work_.notify_all();
  }
}

}  // namespace ketrano
