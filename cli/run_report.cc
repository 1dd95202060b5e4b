#include "run_report.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/float_faults.h"
#include "core/sweep.h"

namespace ketrano {

namespace {

class TReportListener final : public TSweepListener {
 public:
  TReportListener(TRunReport& report, TCellResults& results) : Report_(report), Results_(results) {}

  void OnProgress(int value) override { Report_.Progress.push_back(value); }
  void OnPoint(const TIVPoint& point) override {
    Report_.Points.push_back(point);
    for (TResultUpdate& update : Results_.Accept(point)) {
      Keep(Report_, std::move(update));
    }
  }
  void OnMathError(std::string_view, std::string_view) override { Report_.RangeError = true; }

  static void Keep(TRunReport& report, TResultUpdate update) {
    const auto index = static_cast<std::size_t>(update.Kind);
    report.Results[index] = std::move(update);
  }

 private:
  TRunReport& Report_;
  TCellResults& Results_;
};

TRunErrorKind KindOf(TFaultKind kind) {
  switch (kind) {
    case TFaultKind::Overflow:
      return TRunErrorKind::Overflow;
    case TFaultKind::ZeroDivide:
      return TRunErrorKind::ZeroDivide;
    case TFaultKind::InvalidOp:
      break;
  }
  return TRunErrorKind::InvalidOp;
}

// JSON has no NaN or infinities: they are written as strings.
nlohmann::ordered_json Number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

std::string_view UnitOf(TResultKind kind) {
  switch (kind) {
    case TResultKind::Voc:
      return "V";
    case TResultKind::Isc:
      return "A";
    case TResultKind::Pmax:
      return "W";
    case TResultKind::FF:
      return "";
    case TResultKind::Eta:
      return "%";
    case TResultKind::Roc:
    case TResultKind::Rsc:
      return "ohm";
  }
  return "";
}

}  // namespace

std::string_view ResultName(TResultKind kind) {
  constexpr std::array<std::string_view, 7> names = {"Voc", "Isc", "Pmax", "FF",
                                                     "eta", "Roc", "Rsc"};
  return names[static_cast<std::size_t>(kind)];
}

std::string_view ErrorKindName(TRunErrorKind kind) {
  constexpr std::array<std::string_view, 5> names = {"conversion", "validation", "overflow",
                                                     "zerodivide", "invalid"};
  return names[static_cast<std::size_t>(kind)];
}

TRunReport RunCell(const TParameterTexts& texts, std::string_view decimalSeparator) {
  TRunReport report;
  report.Texts = texts;
  try {
    const TCellParameters p = ParseParameters(texts, decimalSeparator, &report.Parameters);
    if (auto message = ValidateParameters(p)) {
      report.Error = TRunError{TRunErrorKind::Validation, std::move(*message)};
      return report;
    }
    TCellResults results(p, decimalSeparator);
    TReportListener listener(report, results);
    RunSweep(p, listener);
    TReportListener::Keep(report, results.Finish());
  } catch (const EConvertError& error) {
    report.Error = TRunError{TRunErrorKind::Conversion, error.what()};
  } catch (const EMathError& error) {
    report.Error = TRunError{KindOf(error.Kind()), error.what()};
  }
  return report;
}

std::string ToJson(const TRunReport& report) {
  using json = nlohmann::ordered_json;  // keys stay in the documented order
  json parameters = json::object();
  for (std::size_t i = 0; i < report.Parameters.size(); ++i) {
    const auto& value = report.Parameters[i];
    parameters[std::string(kParameterNames[i])] = value ? Number(*value) : json(nullptr);
  }
  json points = json::array();
  for (const TIVPoint& point : report.Points) {
    points.push_back(json::array({Number(point.Voltage), Number(point.Current)}));
  }
  json results = json::object();
  for (TResultKind kind : kResultOrder) {
    const auto& update = report.Results[static_cast<std::size_t>(kind)];
    json entry = nullptr;
    if (update) {
      entry = json{{"value", update->Value ? Number(*update->Value) : json(nullptr)},
                   {"text", update->Text}};
    }
    results[std::string(ResultName(kind))] = entry;
  }
  json error = nullptr;
  if (report.Error) {
    error = json{{"kind", ErrorKindName(report.Error->Kind)}, {"message", report.Error->Message}};
  }
  json document;
  document["parameters"] = parameters;
  document["progress"] = report.Progress;
  document["points"] = points;
  document["range_error"] = report.RangeError;
  document["results"] = results;
  document["error"] = error;
  return document.dump();
}

std::string ToSummary(const TRunReport& report) {
  std::ostringstream out;
  for (TResultKind kind : kResultOrder) {
    const auto& update = report.Results[static_cast<std::size_t>(kind)];
    out << ResultName(kind) << " = " << (update ? update->Text : std::string("-"));
    if (const auto unit = UnitOf(kind); !unit.empty()) out << " " << unit;
    out << "\n";
  }
  out << "points: " << report.Points.size() << "\n";
  if (report.RangeError) out << "note: exp: OVERFLOW error\n";
  if (report.Error) out << "error (" << ErrorKindName(report.Error->Kind) << "): " << report.Error->Message << "\n";
  return out.str();
}

}  // namespace ketrano
