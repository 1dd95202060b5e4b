// The window's parameter files: the seven texts as written and read back, the file's text, and
// every refusal with what it names.

#include "formats/parameter_file.h"
#include "tests/support/parameter_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ketrano {
namespace {

// The whole text is compared, so the order of the keys, the two-space indent, the unquoted version
// and the last newline are all fixed here. The refusal rows below quote pieces of this text in
// order to damage them, so a change of layout has to be carried there too.
TEST(ParameterFile, TheStartTextsAreWrittenAsThisText) {
  EXPECT_EQ(ParameterFileText(StartTexts(TDecimalSeparator("."))),
            "{\n"
            "  \"format\": \"ketrano-parameters\",\n"
            "  \"version\": 1,\n"
            "  \"parameters\": {\n"
            "    \"S\": \"0.5\",\n"
            "    \"Jo\": \"1e-13\",\n"
            "    \"Jph\": \"0.01\",\n"
            "    \"Rs\": \"10\",\n"
            "    \"Rsh\": \"50000\",\n"
            "    \"n\": \"1\",\n"
            "    \"T\": \"300\"\n"
            "  }\n"
            "}\n");
}

// Writer and reader are checked as a pair, against the texts themselves and not the file's bytes.
// A text such as 3.1068459416329373e-07 must come back character for character, not merely as an
// equal number.
TEST(ParameterFile, EveryTextReadsBackAsTheFieldsHeldIt) {
  struct TRow {
    const char* Name;
    TParameterTexts Texts;
  };
  // The texts stand in the order S, Jo, Jph, Rs, Rsh, n, T. A quote, backslash, tab or line feed
  // cannot stand bare in a JSON string, so the no_numbers row needs escapes that both sides agree
  // on.
  const std::vector<TRow> rows = {
      {"start", StartTexts(TDecimalSeparator("."))},
      {"comma", StartTexts(TDecimalSeparator(","))},
      {"two_byte_separator", StartTexts(TDecimalSeparator("\u066b"))},
      // Texts that are no numbers are kept too: the fields held them.
      {"no_numbers", {"abc", "", " 1e-13 ", "\"quoted\"", "back\\slash", "tab\there", "改行\n"}},
      {"long_fit_text", {"1", "3.1068459416329373e-07", "0.76", "0.036", "53.7", "1.48", "306.15"}},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(ReadParameterFile(ParameterFileText(row.Texts), "set.json"), row.Texts) << row.Name;
  }
}

TEST(ParameterFile, RefusesAFileOfAnotherVersionOrABrokenOneNamingWhy) {
  const std::string good = ParameterFileText(StartTexts(TDecimalSeparator(".")));
  const auto replaced = test::StartParameterFileWith;
  struct TRow {
    const char* Name;
    std::string Text;
    TParameterFileRefusal Kind;
    std::string Message;
  };
  // The measured curve fails at byte 2, not 1: its leading 0 is a complete JSON value, and only
  // the comma after it is wrong.
  const std::vector<TRow> rows = {
      {"empty", "", TParameterFileRefusal::NotJson, "set.json: not JSON (at byte 1)"},
      {"cut_short", good.substr(0, 40), TParameterFileRefusal::NotJson,
       "set.json: not JSON (at byte 41)"},
      {"a_measured_curve", "0,-0.03\n0.6,0.02\n", TParameterFileRefusal::NotJson,
       "set.json: not JSON (at byte 2)"},
      {"an_array", "[1, 2]", TParameterFileRefusal::NotParameterFile,
       "set.json: not a parameter file of Ketrano"},
      {"another_format", replaced("ketrano-parameters", "ketrano-report"),
       TParameterFileRefusal::NotParameterFile, "set.json: not a parameter file of Ketrano"},
      {"no_version", replaced("\"version\": 1", "\"release\": 1"), TParameterFileRefusal::NoVersion,
       "set.json: no version number"},
      {"version_not_whole", replaced("\"version\": 1", "\"version\": 1.5"),
       TParameterFileRefusal::NoVersion, "set.json: no version number"},
      {"version_2", replaced("\"version\": 1", "\"version\": 2"),
       TParameterFileRefusal::OtherVersion, "set.json: version 2 cannot be read (this program reads 1)"},
      {"version_0", replaced("\"version\": 1", "\"version\": 0"),
       TParameterFileRefusal::OtherVersion, "set.json: version 0 cannot be read (this program reads 1)"},
      {"no_parameters", replaced("\"parameters\"", "\"values\""), TParameterFileRefusal::NoParameters,
       "set.json: no parameters"},
      {"missing_rsh", replaced("\"Rsh\": \"50000\",", ""), TParameterFileRefusal::MissingText,
       "set.json: no text for Rsh"},
      {"a_number_for_a_text", replaced("\"n\": \"1\"", "\"n\": 1"), TParameterFileRefusal::NotText,
       "set.json: the value of n is not a text"},
      {"unknown_name", replaced("\"T\": \"300\"", "\"T\": \"300\", \"Rp\": \"1\""),
       TParameterFileRefusal::UnknownName, "set.json: no parameter is called Rp"},
  };
  std::set<TParameterFileRefusal> kinds;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    try {
      ReadParameterFile(row.Text, "set.json");
      // Reached only when nothing was thrown; without it a file wrongly accepted would pass its
      // row in silence.
      ADD_FAILURE() << "read";
    } catch (const EParameterFileError& error) {
      EXPECT_EQ(error.Detail().Kind, row.Kind);
      EXPECT_EQ(error.what(), row.Message);
      EXPECT_EQ(error.Detail().File, "set.json");
      kinds.insert(error.Detail().Kind);
    }
  }
  // The thirteen rows share eight kinds. The 8 is written by hand, so a new kind needs both a row
  // and a higher count.
  EXPECT_EQ(kinds.size(), 8u) << "a row for every kind of refusal";
}

}  // namespace
}  // namespace ketrano
