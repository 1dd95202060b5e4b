#include "batch.h"

#include <csv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "core/parameters.h"
#include "csv_text.h"
#include "run_report.h"

namespace ketrano {

namespace {

struct TReader {
  csv_parser Parser{};
  std::vector<std::string> Fields;
  std::vector<TCsvRecord>* Records = nullptr;
  int RecordLine = 0;  // line the record being read started on; 0 between records

  static void OnField(void* data, std::size_t size, void* self) {
    auto* reader = static_cast<TReader*>(self);
    reader->Fields.emplace_back(static_cast<const char*>(data), size);
  }
  static void OnRecordEnd(int, void* self) {
    auto* reader = static_cast<TReader*>(self);
    reader->Records->push_back({reader->RecordLine, std::move(reader->Fields), {}});
    reader->Fields.clear();
    reader->RecordLine = 0;
  }
  void Start() {
    csv_init(&Parser, CSV_STRICT | CSV_STRICT_FINI);
    // Spaces belong to the field: the conversion itself decides what a blank may be.
    csv_set_space_func(&Parser, [](unsigned char) { return 0; });
  }
  void Fail(const char* what) {
    Records->push_back({RecordLine, {}, "line " + std::to_string(RecordLine) + ": " + what});
    Fields.clear();
    RecordLine = 0;
    csv_free(&Parser);
    Start();
  }
};

}  // namespace

std::vector<TCsvRecord> ReadCsvRecords(std::string_view text) {
  std::vector<TCsvRecord> records;
  TReader reader;
  reader.Records = &records;
  reader.Start();
  int line = 0;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    end = end == std::string_view::npos ? text.size() : end + 1;
    ++line;
    const std::string_view physical = text.substr(begin, end - begin);
    begin = end;
    if (reader.RecordLine == 0 && physical.find_first_not_of("\r\n") == std::string_view::npos) {
      continue;  // a blank line between records
    }
    if (reader.RecordLine == 0) reader.RecordLine = line;
    if (csv_parse(&reader.Parser, physical.data(), physical.size(), TReader::OnField,
                  TReader::OnRecordEnd, &reader) != physical.size()) {
      reader.Fail("malformed quotes");
    }
  }
  if (csv_fini(&reader.Parser, TReader::OnField, TReader::OnRecordEnd, &reader) != 0) {
    reader.Fail("unterminated quoted field");
  }
  csv_free(&reader.Parser);
  return records;
}

std::string RunBatch(std::string_view input, const TBatchOptions& options) {
  std::vector<TCsvRecord> records = ReadCsvRecords(input);
  if (records.empty() || !records.front().Error.empty()) {
    throw EBatchError(records.empty() ? "the batch has no header line"
                                      : "the header line cannot be read: " + records.front().Error);
  }
  const std::vector<std::string> header = records.front().Fields;
  // For each parameter, the column holding it.
  std::array<std::optional<std::size_t>, 7> column;
  for (std::size_t c = 0; c < header.size(); ++c) {
    const auto name = std::find(kParameterNames.begin(), kParameterNames.end(), header[c]);
    if (name == kParameterNames.end()) {
      throw EBatchError("unknown column '" + header[c] + "' (expected S, Jo, Jph, Rs, Rsh, n, T)");
    }
    auto& slot = column[static_cast<std::size_t>(name - kParameterNames.begin())];
    if (slot) throw EBatchError("column '" + header[c] + "' appears twice");
    slot = c;
  }

  const std::size_t rows = records.size() - 1;
  std::vector<std::string> lines(rows);
  const auto runRow = [&](std::size_t row) {
    const TCsvRecord& record = records[row + 1];
    std::vector<std::string> out;
    if (!record.Error.empty() || record.Fields.size() != header.size()) {
      out.assign(header.size() + kResultOrder.size(), "");
      out.push_back(!record.Error.empty()
                        ? record.Error
                        : "line " + std::to_string(record.Line) + ": " +
                              std::to_string(record.Fields.size()) + " fields where the header has " +
                              std::to_string(header.size()));
      lines[row] = CsvLine(out);
      return;
    }
    TParameterTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts[i] = column[i] ? record.Fields[*column[i]] : std::string(kStartTexts[i]);
    }
    const TRunReport report = RunCell(texts);
    out = record.Fields;
    for (TResultKind kind : kResultOrder) {
      const auto& update = report.Results[static_cast<std::size_t>(kind)];
      out.push_back(update ? update->Text : "");
    }
    out.push_back(report.Error ? report.Error->Message : "");
    lines[row] = CsvLine(out);
  };

  std::atomic<std::size_t> next{0}, done{0};
  const unsigned threads = std::max(1u, options.Threads ? options.Threads
                                                        : std::thread::hardware_concurrency());
  std::vector<std::jthread> workers;
  for (unsigned t = 0; t < std::min<std::size_t>(threads, std::max<std::size_t>(rows, 1)); ++t) {
    workers.emplace_back([&] {
      for (std::size_t row; (row = next.fetch_add(1)) < rows; done.fetch_add(1)) runRow(row);
    });
  }
  if (options.Progress) {
    while (done.load() < rows) {
      options.Progress(done.load(), rows);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    options.Progress(rows, rows);
  }
  workers.clear();  // joins

  std::vector<std::string> headerOut = header;
  for (TResultKind kind : kResultOrder) headerOut.emplace_back(ResultName(kind));
  headerOut.emplace_back("error");
  std::string output = CsvLine(headerOut);
  for (const std::string& line : lines) output += line;
  return output;
}

}  // namespace ketrano
