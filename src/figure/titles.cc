/*
 * Draws a title and a subtitle line centred at the top of an area, each shortened by fit_text to
 * the area's width, and returns the part of the area below them.
 */
#include "figure/titles.h"

#include "figure/style.h"

namespace tarvona::figure {

std::string fit_text(canvas& target, const std::string& text, const font& face, double width) {
  // Text that already fits comes back unchanged, with no ellipsis.
  if (target.text_size(text, face).width <= width) return text;
  std::string shortened = text;
  while (!shortened.empty()) {
    // Drop one whole character: its continuation bytes, then its first byte.
    unsigned char dropped = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; popping them and then one more byte removes
    // a multibyte character whole, for example both bytes of "é".
    do {
      dropped = static_cast<unsigned char>(shortened.back());
      shortened.pop_back();
    } while (!shortened.empty() && (dropped & 0xC0) == 0x80);
    if (target.text_size(shortened + "\u2026", face).width <= width) return shortened + "\u2026";
  }
  // Reached only when even the ellipsis alone is too wide, since the last check in the loop was
  // made with an empty prefix.
  return "";
}

rect draw_titles(canvas& target, const rect& area, const std::string& title, const std::string& subtitle) {
  double y = area.y;
  const double x = area.x + area.width / 2;
  if (!title.empty()) {
    target.text(fit_text(target, title, style::title, area.width), {x, y}, style::title, colours::text,
                align_x::centre, align_y::top);
    // The line advance uses the height of the full text, not of the shortened one drawn.
    y += target.text_size(title, style::title).height;
  }
  if (!subtitle.empty()) {
    target.text(fit_text(target, subtitle, style::subtitle, area.width), {x, y}, style::subtitle,
                colours::axis, align_x::centre, align_y::top);
    y += target.text_size(subtitle, style::subtitle).height;
  }
  // The gap below the block is added only when a title or subtitle was drawn, so an empty block
  // leaves the area unchanged.
  if (y > area.y) y += style::gap * 2;
  return {area.x, y, area.width, area.bottom() - y};
}

}  // namespace tarvona::figure
