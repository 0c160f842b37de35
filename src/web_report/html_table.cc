/*
 * Assembles a table's HTML from strings collected row by row. add_row renders a row into the
 * current body group, add_foot_row renders into the foot, and html() puts the caption, column
 * headers, groups, foot and note together at the end. Rows are rendered as they are added, so
 * their cells must be final by then.
 */
#include "web_report/html_table.h"

#include "web_report/html_text.h"

namespace tarvona::web_report {

cell number_cell(double value, int decimals, std::string css_class) {
  return {fixed_number(value, decimals), true, std::move(css_class)};
}

cell text_cell(const std::string& text) { return {escape_html(text), false, {}}; }

html_table::html_table(std::string caption, std::vector<column> columns)
    : caption_(std::move(caption)), columns_(std::move(columns)) {}

void html_table::start_group() { groups_.emplace_back(); }

void html_table::add_row(const std::string& header, std::vector<cell> cells) {
  // The first row opens a group if start_group has not been called.
  if (groups_.empty()) start_group();
  groups_.back() += row_html(header, cells);
}

void html_table::add_foot_row(const std::string& header, std::vector<cell> cells) {
  foot_ += row_html(header, cells);
}

std::string html_table::row_html(const std::string& header, const std::vector<cell>& cells) {
  std::string out = "<tr><th scope=\"row\">" + escape_html(header) + "</th>";
  for (const cell& c : cells) {
    // The classes combine as "num" then css_class: a number cell with "strong" gives class="num
    // strong", and a text cell with no class gives a bare <td>.
    std::string classes = c.number ? "num" : "";
    if (!c.css_class.empty()) classes += (classes.empty() ? "" : " ") + c.css_class;
    out += classes.empty() ? "<td>" : "<td class=\"" + classes + "\">";
    // Cell HTML is inserted as is; text_cell has escaped it already, and number_cell holds
    // formatted digits.
    out += c.html + "</td>";
  }
  return out + "</tr>\n";
}

std::string html_table::html() const {
  // A box that scrolls must be reachable from the keyboard, and named.
  std::string out = "<div class=\"table-box\" role=\"region\" tabindex=\"0\" aria-label=\"" +
                    escape_html(caption_) + "\">\n<table>\n<caption>" + escape_html(caption_) + "</caption>\n";
  out += "<thead><tr>";
  for (const column& c : columns_) {
    out += c.number ? "<th scope=\"col\" class=\"num\">" : "<th scope=\"col\">";
    // Column labels are HTML and are not escaped here.
    out += c.label + "</th>";
  }
  out += "</tr></thead>\n";
  for (const std::string& group : groups_) {
    // A group with no rows is skipped, so start_group never leaves an empty tbody.
    if (!group.empty()) out += "<tbody>\n" + group + "</tbody>\n";
  }
  if (!foot_.empty()) out += "<tfoot>\n" + foot_ + "</tfoot>\n";
  out += "</table>\n</div>\n";
  if (!note_.empty()) out += "<p class=\"table-note\">" + note_ + "</p>\n";
  return out;
}

}  // namespace tarvona::web_report
