/*
 * Reads a data set once while building the joint category tables of its measured variables, then
 * estimates their polychoric correlations. read_ordinal copies the caller's request and attaches a
 * local visitor that feeds each observation to a category_table_stream. It runs the given read
 * function, then turns the finished tables into correlations labelled by the measured variables.
 * The file and in-memory entry points differ only in the read function and in how they count
 * variables. The writers put a p x p matrix into a labelled matrix file and the polychoric results
 * into a JSON document.
 */
#include "polychoric/ordinal_data.h"

#include "association/category_tables.h"
#include "matrix/matrix.h"

namespace tarvona {

namespace {

// Feeds every observation of the data pass into the joint tables.
class table_visitor : public observation_visitor {
 public:
  explicit table_visitor(int items) : stream_(items) {}
  void visit(std::string_view, const double* values) override { stream_.add(values); }
  // finish may only be called after the read has passed every observation to visit.
  joint_tables finish() { return stream_.finish(); }

 private:
  category_table_stream stream_;
};

std::vector<std::string> measured_labels(const data_table& table) {
  std::vector<std::string> labels;
  for (const int j : table.measured) labels.push_back(table.labels[static_cast<std::size_t>(j)]);
  return labels;
}

template <typename Read>
ordinal_data read_ordinal(const data_request& request, int threads, int variables, Read read) {
  // With no variables named in the request, every variable is tabled; otherwise only the named
  // ones are.
  const int items = request.variables.empty() ? variables : static_cast<int>(request.variables.size());
  table_visitor visitor(items);
  // The copy leaves the caller's request unchanged. Its visitor pointer refers to a local object
  // and is only valid during this call.
  data_request with_tables = request;
  with_tables.visitor = &visitor;
  ordinal_data data;
  data.table = read(with_tables);
  // The tables are finished after the read returns, and the measured variables' labels keep the
  // order of table.measured.
  data.polychoric = polychoric_correlations(visitor.finish(), measured_labels(data.table), threads);
  return data;
}

}  // namespace

ordinal_data read_ordinal_file(const std::string& file_name, const data_request& request, int threads) {
  data_file file(file_name);
  return read_ordinal(request, threads, static_cast<int>(file.labels().size()),
                      [&](const data_request& with_tables) { return file.read(with_tables); });
}

ordinal_data read_ordinal_in_memory(const data_in_memory& data, const data_request& request, int threads) {
  return read_ordinal(request, threads, data.variables,
                      [&](const data_request& with_tables) { return read_data_in_memory(data, with_tables); });
}

void write_correlation_file(const std::vector<double>& values, const std::vector<std::string>& labels,
                            const std::string& file_name) {
  const int p = static_cast<int>(labels.size());
  matrix out(p, p, values.data());
  for (int j = 0; j < p; ++j) {
    out.setrowlab(j, labels[static_cast<std::size_t>(j)]);
    out.setcollab(j, labels[static_cast<std::size_t>(j)]);
  }
  out.write_file(file_name);
}

void add_polychoric_json(nlohmann::ordered_json& document, const polychoric_result& result,
                         const std::vector<std::string>& labels) {
  document["correlation"] = "polychoric";
  nlohmann::ordered_json thresholds = nlohmann::ordered_json::object();
  // result.thresholds is indexed in the same order as labels.
  for (std::size_t j = 0; j < labels.size(); ++j) thresholds[labels[j]] = result.thresholds[j];
  document["thresholds"] = thresholds;
  const std::size_t p = labels.size();
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  // The row-major estimates are split into p rows of p values.
  for (std::size_t j = 0; j < p; ++j)
    rows.push_back(std::vector<double>(result.estimates.begin() + static_cast<std::ptrdiff_t>(j * p),
                                       result.estimates.begin() + static_cast<std::ptrdiff_t>((j + 1) * p)));
  document["polychoric"] = rows;
  document["smoothed"] = result.smoothed;
  nlohmann::ordered_json bounds = nlohmann::ordered_json::array();
  // Each bound pair is written with its two items' labels and the bound it reached.
  for (const bound_pair& pair : result.bounds)
    bounds.push_back({{"items", {labels[static_cast<std::size_t>(pair.row)], labels[static_cast<std::size_t>(pair.column)]}},
                      {"rho", pair.bound}});
  document["bounds"] = bounds;
}

}  // namespace tarvona
