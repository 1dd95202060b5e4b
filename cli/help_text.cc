/*
 * Builds the long texts of --help: the description above the options, the help of one parameter's
 * option, and the examples with the exit statuses below. Lists of symbols and figures are joined
 * from the shared tables, so a changed table changes the help as well, while the prose around them
 * is typed here. The description and each example's effect go through one word wrapper, which
 * keeps no state between calls. Each function returns a new string and prints nothing.
 */
#include "cli/help_text.h"

#include <algorithm>
#include <span>
#include <vector>

#include "cli/batch_columns.h"
#include "cli/name_list.h"
#include "core/diode_model.h"
#include "core/figure_table.h"
#include "report/exact_road.h"

namespace ketrano {

namespace {

constexpr std::size_t kDescriptionWidth = 88;  // characters a line of the description holds
// The examples: each command from column 2, what it does from this column on (or, for a longer
// command, from this column of the lines below it) in lines of at most kEffectWidth characters.
constexpr std::size_t kEffectColumn = 47;
// With the effect column at 47, a full effect line ends at 47 + 46 = 93 characters.
constexpr std::size_t kEffectWidth = 46;

struct TExample {
  std::string Command;
  std::string Effect;  // wrapped; a line break in it is kept
};

// Lays the examples out in two columns. The table is built anew at each call, because some effects
// contain lists joined at run time.
std::string Examples() {
  // Only the effects are wrapped. A command is printed as it stands, so a long one makes its line
  // long.
  const std::vector<TExample> examples = {
      {"ketrano-cli --S 1 --Jph 0.03", "a short summary of one cell"},
      {"ketrano-cli --Rs 0.5 --json", "every progress value, point and result as JSON"},
      {"ketrano-cli --T 350 --csv > curve.csv", "the accepted points as CSV"},
      {"ketrano-cli --S 243 --png curve.png --size 800x642",
       "the window's chart as a PNG file (- for standard output)"},
      {"ketrano-cli --batch cells.csv > results.csv",
       "one cell per row (header: " + Listed(SymbolsOf(kBatchParameters), ",", ",") +
           ", any order, missing columns take start values); - reads the batch from standard "
           "input"},
      {"ketrano-cli --S 243 --exact",
       "the exact " + Listed(NamesOf(kExactFigures), ", ", ", ") + "\nas well"},
      {"ketrano-cli --S 156 --Ns 72", "a module of 72 cells in series: its exact figures alone"},
      {"ketrano-cli --batch cells.csv --exact-only",
       "the exact road alone: " + Listed(NamesOf(kExactOnlyFigures), ", ", ", ") +
           " of each row, whose header may name " +
           Listed(SymbolsOf(kExactParameters), ",", ",") + " too"},
      {"ketrano-cli --S 243 --curve -0.2:0.7:0.01",
       "the exact curve as CSV, voltage_V,current_A; --curve-file takes the voltages from a "
       "file"},
      {"ketrano-cli --S 4 --at G=500,T=320 --alpha-percent 0.05",
       "the cell carried to 500 W/m^2 and 320 K (its T is T_ref): the translated parameters and "
       "their exact figures"},
      {"ketrano-cli --S 4 --matrix --alpha-percent 0.05",
       "the IEC 61853-1 power matrix as CSV, with the temperature coefficients"},
      {"ketrano-cli --fit curve.txt --S 4 --T 298",
       Listed(SymbolsOf(DiodeModelRow(TDiodeModel::OneDiode).Variables), ", ", " and ") +
           " of a measured curve (two columns, V [V] and I [A], either sign)"},
      {"ketrano-cli --fit dark.txt --fix Jph=0", "with Jph held at 0"},
      {"ketrano-cli --fit module.txt --S 156 --Ns 36",
       "a module's curve: Rs and Rsh of the whole module, Jo, Jph and n of its cells"},
      {"ketrano-cli --fit curve.txt --model two-diode",
       "the two-diode model: J02 as well, n2 held at 2 unless --free n2"},
      {"ketrano-cli --fit a.csv b.csv --S 4 > fits.csv",
       "one row per curve, in input order, fitted on every core (a curve that fails is a row "
       "with its error); --json: a JSON object a line"},
      {"ketrano-cli --fit long.csv --curve-column curve",
       "a file of many curves told apart by a column; columns S, T and G, where present, give "
       "each curve its own"},
      {"ketrano-cli --fit iv.txt --columns 2,3 --units mV,mA/cm2 --decimal-comma",
       "columns and units chosen: a current per cm² is multiplied by S"},
  };
  const std::string indent(kEffectColumn, ' ');
  std::string text = "\nExamples:\n";
  for (const TExample& example : examples) {
    std::string line = "  " + example.Command + "  ";
    // The two trailing spaces are the smallest gap before the effect, so a command of up to 43
    // characters shares its line with it: 2 + 43 + 2 = 47. One of 44 gives 48, and its effect
    // starts on the line below.
    if (line.size() > kEffectColumn) {
      // The break takes the place of the two trailing spaces, so that none are left at the end of
      // the command's line.
      line.replace(line.size() - 2, 2, "\n" + indent);
    } else {
      line.resize(kEffectColumn, ' ');
    }
    // The first effect line already stands at the effect column, by padding or by the indent
    // above, so the wrapper adds the indent only to the lines after it.
    text += line + Wrapped(example.Effect, kEffectWidth, indent) + "\n";
  }
  return text;
}

}  // namespace

// Greedy: each word goes on the current line if it still fits, else it opens the next one.
std::string Wrapped(std::string_view text, std::size_t width, std::string_view indent) {
  std::string out;
  std::size_t column = 0;  // characters in the line so far, its indent not counted
  // The bound includes text.size(), so a text that ends in a separator gets a last, empty word; an
  // empty text makes one pass and returns empty. Since end is never before start, each pass moves
  // on by at least one character.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the space before the word: at width 46 and column 40, a word of 5 still fits (46)
    // and one of 6 does not (47). Column 0 never breaks, so an overlong word is placed whole and
    // leaves no blank line before it.
    if (column > 0 && column + 1 + word.size() > width) {
      out.append("\n").append(indent);
      column = 0;
    } else if (column > 0) {
      out.append(" ");
      ++column;
    }
    out.append(word);
    column += word.size();
    // A line break in the text resets the column, so the next word gets no space before it.
    if (end < text.size() && text[end] == '\n') {
      out.append("\n").append(indent);
      column = 0;
    }
    start = end + 1;
  }
  return out;
}

std::string ParameterOptionHelp(const TParameter& row) {
  std::string text = std::string(row.Description) + " " + std::string(row.Symbol);
  if (!row.AsciiUnit.empty()) text.append(" [").append(row.AsciiUnit).append("]");
  return text;
}

std::string HelpDescription() {
  // The split relies on the table's order: the first kResultCount entries are named as figures of
  // merit, the rest as the maximum power point.
  const std::span<const TFigureId> run(kRunFigures);
  return Wrapped("Computes the current-voltage characteristic of a one-diode solar cell and its "
                 "figures of merit (" +
                     Listed(NamesOf(run.first(kResultCount)), ", ", ", ") +
                     ") with the maximum power point (" +
                     Listed(NamesOf(run.subspan(kResultCount)), ", ", ", ") +
                     "), or fits the parameters of a cell or module to a measured curve "
                     "(--fit). A module of Ns cells in series and Np strings in parallel, or a "
                     "cell with a second diode (J02 > 0), gets the exact figures of its "
                     "continuous curve alone. Each value is read as the window reads its "
                     "fields, with \".\" as the decimal separator; a parameter not given takes "
                     "the window's start value.",
                 kDescriptionWidth) +
         "\n";
}

std::string HelpFooter() {
  // The exit statuses are broken by hand, not wrapped, so an edit here has to keep the line
  // lengths itself.
  return Examples() +
         "\nExit status: 0 done; 1 a run that ended in an error, a batch record that could not be\n"
         "read, a fit that failed or did not converge, or a file that could not be read or "
         "written\n"
         "(of --fit's rows of many curves, only a file or curve that could not be read);\n"
         "2 bad usage; 128 + the signal's number for a batch stopped by SIGINT, SIGTERM or "
         "SIGHUP.\n";
}

}  // namespace ketrano
