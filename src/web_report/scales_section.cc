/*
 * Renders scales_results as a page section. It shows a summary table with one row per scale and a
 * paragraph naming the items in no scale. An items table follows, grouped by scale, and when the
 * file has it, the omega facts of a general factor. Without results the section is only a note
 * giving the tarvona-scales command that makes the file.
 */
#include "web_report/scales_section.h"

#include <cmath>

#include "web_report/html_table.h"
#include "web_report/html_text.h"

namespace tarvona::web_report {

page_section scales_section(const std::optional<scales_results>& results, const std::string& dataset,
                            const std::string& file_name) {
  const std::string title = "Reliability of the scales by tarvona-scales";
  if (!results) {
    return {"scales", title,
            missing_note("the reliability of scales (" + code(file_name) + ")",
                         code("tarvona-scales " + dataset + " --from efa") +
                             " forms a scale of each common factor and computes its alpha and omega.")};
  }
  html_table summary("Reliability of each scale",
                     {{"Scale"}, {"Items", true}, {"&alpha;", true}, {"Std. &alpha;", true}, {"95% interval of &alpha;", true},
                      {"&lambda;<sub>6</sub>", true}, {"&omega;<sub>total</sub>", true}, {"Mean r", true},
                      {"Median r", true}, {"Mean", true}, {"SD", true}});
  for (const scale_reliability& scale : results->scales) {
    // When the lower bound is not finite, the whole interval cell takes the form fixed_number
    // gives for NaN, and the upper bound is not checked.
    const std::string interval = std::isfinite(scale.alpha_low)
                                     ? fixed_number(scale.alpha_low, 2) + " to " + fixed_number(scale.alpha_high, 2)
                                     : fixed_number(NAN, 0);
    // Alpha is the only cell in the row with the "strong" class.
    summary.add_row(scale.name, {{std::to_string(scale.items.size()), true, {}},
                                 number_cell(scale.alpha, 2, "strong"),
                                 number_cell(scale.std_alpha, 2),
                                 {interval, true, {}},
                                 number_cell(scale.lambda6, 2),
                                 number_cell(scale.omega_total, 2),
                                 number_cell(scale.average_r, 2),
                                 number_cell(scale.median_r, 2),
                                 number_cell(scale.mean, 2),
                                 number_cell(scale.sd, 2)});
  }
  summary.set_note("&alpha;: Cronbach&rsquo;s alpha from the covariances (std.: from the correlations), with "
                   "Feldt&rsquo;s interval; &lambda;<sub>6</sub>: Guttman&rsquo;s lambda 6; "
                   "&omega;<sub>total</sub>: McDonald&rsquo;s omega; a dash: not defined (a scale of two items "
                   "has no omega).");
  std::string html = summary.html();
  // The left-out names are escaped and joined with ", ", and an empty list gives no paragraph.
  if (!results->left_out.empty()) {
    std::string names;
    for (const std::string& name : results->left_out) names += (names.empty() ? "" : ", ") + escape_html(name);
    html += paragraph("Items in no scale: " + names + ".");
  }

  html_table items("Items of each scale",
                   {{"Item"}, {"Scale"}, {"Mean", true}, {"SD", true}, {"r.drop", true}, {"r.cor", true},
                    {"&alpha; if dropped", true}});
  for (const scale_reliability& scale : results->scales) {
    // Starts one group per scale, in the order of results->scales.
    items.start_group();
    for (const item_statistics& item : scale.item_stats) {
      bool reversed = false;
      // Reversal is looked up by name in the scale's items because item_stats keeps its own order.
      // An item absent from the items list is shown as not reversed.
      for (std::size_t k = 0; k < scale.items.size(); ++k) {
        if (scale.items[k] == item.item && scale.reversed[k]) reversed = true;
      }
      // An item whose removal would raise alpha is worth a look.
      const bool raises = std::isfinite(item.alpha_if_dropped) && item.alpha_if_dropped > scale.alpha;
      // A reversed item's name gets the prefix the note describes. Only the alpha-if-dropped cell
      // can carry "flag", and a NaN never does because of the isfinite test; for example, alpha
      // 0.80 with 0.83 if dropped is flagged.
      items.add_row((reversed ? "\xE2\x88\x92" : "") + item.item,
                    {text_cell(scale.name), number_cell(item.mean, 2), number_cell(item.sd, 2),
                     number_cell(item.r_drop, 2), number_cell(item.r_cor, 2),
                     number_cell(item.alpha_if_dropped, 2, raises ? "flag" : "")});
    }
  }
  items.set_note("&minus;: a reversed item. r.drop: the item&rsquo;s correlation with the rest of its scale; "
                 "r.cor: with the whole scale, corrected for overlap and reliability. Marked: dropping the item "
                 "would raise alpha.");
  html += "<h3 id=\"scale-items\">Items</h3>\n" + items.html();

  // The omega facts appear only when the file had an omega object. The values are shown at 2
  // decimals and the factor count as an integer.
  if (results->omega) {
    const omega_summary& omega = *results->omega;
    html += "<h3 id=\"omega\">A general factor</h3>\n";
    html += facts({{"&omega;<sub>h</sub> (hierarchical)", fixed_number(omega.omega_h, 2)},
                   {"&omega;<sub>total</sub>", fixed_number(omega.omega_total, 2)},
                   {"Explained common variance of the general factor", fixed_number(omega.ecv, 2)},
                   {"Group factors", std::to_string(omega.factors)}});
  }
  return {"scales", title, html};
}

}  // namespace tarvona::web_report
