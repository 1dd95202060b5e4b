/*
 * Checks that curve input is read within three caps: bytes in a line, lines, and bytes in all. The
 * first tests feed a text reader directly, in pieces of several sizes, because the outcome must
 * not depend on where the input is cut. The later ones drive the whole read through a callback
 * that fills a buffer and returns the bytes it put there, with zero as the end. A passed cap or a
 * bad line comes back as a refusal in the curve, whereas a failing source throws.
 */
#include "cli/curve_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/io.h"

namespace ketrano {
namespace {

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t k = 0; k < times; ++k) text += piece;
  return text;
}

// Lines of 4000 bytes up to `bytes` in all.
std::string LongLinesOf(std::size_t bytes) {
  // One line more than fits is made and then cut, so the size is exact. With 4 * 4001 bytes that
  // leaves four whole lines with their ends. Lines of 4000 bytes stay under the line cap, and 128
  // MiB of them is only about 33,500 lines, so the byte cap is the one that decides.
  std::string text = Repeated(std::string(4000, '7') + "\n", bytes / 4001 + 1);
  text.resize(bytes);
  return text;
}

struct TCapCase {
  const char* Name;
  std::function<std::string()> Input;  // made when its case runs: some take 128 MiB
  std::optional<std::string> Refusal;  // none: the input is kept whole
};

const std::string kTooLong =
    "c.txt:5: a line of more than 4096 bytes; a fit reads lines of at most 4096";
const std::string kTooMany = "c.txt: more than 1000000 lines; a fit reads at most 1000000";
const std::string kTooLarge =
    "c.txt: more than 134217728 bytes; a fit reads at most 134217728 (128 MiB)";

// Small inputs read the same in pieces of any size; large ones in the program's pieces.
std::vector<std::size_t> PieceSizes(std::size_t inputSize) {
  // Feeding a large input byte by byte would take over 16 million calls. For small ones a size of
  // 1 cuts between every CR and its LF, and 4097 is one byte more than the longest line allowed.
  if (inputSize > (std::size_t{16} << 20)) return {65536, inputSize};
  return {1, 7, 4097, std::max<std::size_t>(inputSize, 1)};
}

// The input fed in pieces of `size` bytes: the reader's refusal, or none with the whole input
// kept; Feed's answers agree with it.
void ExpectOutcome(const TCapCase& c, const std::string& input, std::size_t size) {
  TCurveTextReader reader("c.txt", 0);
  bool going = true;
  // Feeding goes on after a refusal on purpose: the reader must turn down every later piece too,
  // and once going is false it stays false.
  for (std::size_t at = 0; at < input.size(); at += size) {
    const bool took = reader.Feed(std::string_view(input).substr(at, size));
    EXPECT_TRUE(going || !took) << c.Name << ": a piece taken after a refusal";
    going = going && took;
  }
  EXPECT_EQ(going, !reader.Refusal().has_value()) << c.Name;
  // The refusal must be the same text, line number included, for every piece size.
  EXPECT_EQ(reader.Refusal(), c.Refusal) << c.Name << " in pieces of " << size;
  // Nothing is kept of a refused input.
  EXPECT_TRUE(reader.Text() == (c.Refusal ? std::string() : input))
      << c.Name << " in pieces of " << size;
}

TEST(CurveTextReader, KeepsWhatIsWithinTheCapsAndNamesTheFirstCapPassed) {
  // Adding "\n" to this makes the fourth line a blank one, so the long line after it is the fifth,
  // as kTooLong says.
  const std::string line4 = "0,1\n0.1,0.9\r\n0.2,0.8\r\n";  // three lines, then the fifth
  const TCapCase cases[] = {
      {"empty", [] { return std::string(); }, std::nullopt},
      {"line_of_the_most_bytes", [] { return "0,1\n" + std::string(4096, '1') + "\n"; },
       std::nullopt},
      {"last_line_of_the_most_bytes_without_end", [] { return std::string(4096, '1'); },
       std::nullopt},
      {"line_ends_are_no_bytes_of_the_line",
       [] {
         const std::string most(4096, '1');
         return most + "\r\n" + most + "\r" + most;
       },
       std::nullopt},
      {"line_one_byte_too_long", [&] { return line4 + "\n" + std::string(4097, '1') + "\n"; },
       kTooLong},
      {"line_too_long_after_lone_crs", [] { return "0\r1\r\r\r" + std::string(4097, '1'); },
       kTooLong},
      {"line_too_long_crlf_split_as_one_end",
       [] { return "0\r\n1\r\n2\r\n\r\n" + std::string(9000, '1'); }, kTooLong},
      {"most_lines_blank", [] { return std::string(kMaxCurveLines, '\n'); }, std::nullopt},
      {"most_lines_crlf", [] { return Repeated("\r\n", kMaxCurveLines); }, std::nullopt},
      {"most_lines_last_without_end", [] { return Repeated("1\n", kMaxCurveLines - 1) + "1"; },
       std::nullopt},
      {"one_blank_line_too_many", [] { return std::string(kMaxCurveLines + 1, '\n'); },
       kTooMany},
      {"one_line_too_many_without_end",
       [] { return std::string(kMaxCurveLines, '\n') + "1"; }, kTooMany},
      {"one_lone_cr_too_many", [] { return std::string(kMaxCurveLines + 1, '\r'); }, kTooMany},
      {"crlf_then_lf_is_two_ends", [] { return Repeated("\r\n", kMaxCurveLines) + "\n"; },
       kTooMany},
      {"most_bytes", [] { return LongLinesOf(kMaxCurveBytes); }, std::nullopt},
      {"one_byte_too_many", [] { return LongLinesOf(kMaxCurveBytes + 1); }, kTooLarge},
      {"long_line_before_the_byte_cap",
       [] { return LongLinesOf(4 * 4001) + std::string(4097, '1') + LongLinesOf(kMaxCurveBytes); },
       kTooLong},
  };
  for (const TCapCase& c : cases) {
    // Made inside the loop, so that one case's input is freed before the next one is built.
    const std::string input = c.Input();
    for (const std::size_t size : PieceSizes(input.size())) ExpectOutcome(c, input, size);
  }
}

// A source that never ends, counting its reads.
struct TEndlessSource {
  // Each read starts again at the first byte of Piece, so the stream is seamless only if the
  // buffer size is a multiple of its length.
  std::string Piece;
  int Reads = 0;
  std::size_t operator()(char* buffer, std::size_t size) {
    ++Reads;
    for (std::size_t k = 0; k < size; ++k) buffer[k] = Piece[k % Piece.size()];
    return size;
  }
};

// /dev/zero, `yes`, an endless stream of comments: reading stops at the first cap passed, with
// as many reads as the cap takes and no more.
TEST(ReadFitCurve, StopsReadingAnEndlessInputAtItsCap) {
  struct TEndlessCase {
    const char* Name;
    std::string Piece;
    std::string Refusal;
    int Reads;  // of the program's 65536-byte pieces
  };
  // The points are 8 bytes a line, 8192 lines a read: 122 reads give 999,424 lines and the 123rd
  // passes the cap. The comments reach exactly 134217728 bytes after 2048 reads, which is still
  // allowed, so it takes one more. The zeros have no line end and pass the line cap in the first
  // read.
  const TEndlessCase cases[] = {
      {"zeros", std::string(1, '\0'), "zero:1: a line of more than 4096 bytes; a fit reads lines "
                                      "of at most 4096", 1},
      {"points", "0.5,1.0\n", "zero: more than 1000000 lines; a fit reads at most 1000000",
       static_cast<int>(8 * kMaxCurveLines / 65536 + 1)},
      {"comments", "# 256 bytes a line" + std::string(237, ' ') + "\n",
       "zero: more than 134217728 bytes; a fit reads at most 134217728 (128 MiB)",
       static_cast<int>(kMaxCurveBytes / 65536 + 1)},
  };
  for (const TEndlessCase& c : cases) {
    ASSERT_EQ(65536 % c.Piece.size(), 0u) << c.Name << ": each read starts a piece";
    TEndlessSource source{c.Piece};
    // Passed by reference, since a copy would do the counting and leave source.Reads at 0.
    const TFitCurve curve = ReadFitCurve(std::ref(source), "zero", 0);
    EXPECT_EQ(curve.Refusal, c.Refusal) << c.Name;
    EXPECT_TRUE(curve.Points.empty()) << c.Name;
    EXPECT_EQ(source.Reads, c.Reads) << c.Name;
  }
}

// Within the caps the curve is the reader's, however the input arrives; a read that fails
// passes its error.
TEST(ReadFitCurve, IsTheReadersCurveOfTheText) {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/rtc_france.csv");
  std::stringstream stream;
  stream << file.rdbuf();
  const std::string text = stream.str();
  std::size_t at = 0;
  const TFitCurve curve = ReadFitCurve(
      [&](char* buffer, std::size_t size) {
        // At most 13 bytes a read, so numbers and line ends are cut across reads. At the end of
        // the text the last term is 0, which ends the input.
        const std::size_t got = std::min({size, std::size_t{13}, text.size() - at});
        text.copy(buffer, got, at);
        at += got;
        return got;
      },
      "rtc.csv", text.size());
  const TFitCurve whole = FitCurveOfText(text, "rtc.csv");
  ASSERT_FALSE(curve.Refusal.has_value()) << *curve.Refusal;
  // Also catches a data file that could not be opened, whose text would be empty.
  ASSERT_EQ(curve.Points.size(), 26u);
  for (std::size_t k = 0; k < curve.Points.size(); ++k) {
    EXPECT_EQ(curve.Points[k].Voltage, whole.Points[k].Voltage);
    EXPECT_EQ(curve.Points[k].Current, whole.Points[k].Current);
  }
  EXPECT_EQ(curve.Sign, whole.Sign);

  const std::string bad = "0,-1\n0.1,-0.9\nx\n";
  // Gives the whole text in one read, then zero. The input is within the caps, so this refusal
  // comes from reading the third line as a point.
  const TFitCurve refused = ReadFitCurve(
      [&, done = false](char* buffer, std::size_t) mutable {
        if (done) return std::size_t{0};
        done = true;
        return bad.copy(buffer, bad.size());
      },
      "bad.txt", 0);
  EXPECT_EQ(refused.Refusal, "bad.txt:3: not two numbers: 'x'");

  // An error of the source must reach the caller as it is and not turn into a refusal.
  const auto failing = [](char*, std::size_t) -> std::size_t { throw EIoError("cannot read"); };
  EXPECT_THROW(ReadFitCurve(failing, "x", 0), EIoError);
}

}  // namespace
}  // namespace ketrano
