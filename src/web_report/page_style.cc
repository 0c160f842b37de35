/*
 * Holds the page's whole stylesheet as one raw string literal. The returned view points at static
 * storage, so it stays valid for the program's life, and report_page copies it into the <style>
 * element. Several classes it styles are those the builders write: nav.contents from the contents
 * list, dl.facts from facts, p.missing from missing_note and div.beside from beside. Colours are
 * set once as custom properties on :root and used everywhere through var(), so a colour changes in
 * one place. The rules run from a base for screens through two width breakpoints to a print block
 * that overrides them.
 */
#include "web_report/page_style.h"

namespace tarvona::web_report {

// From 60rem wide, .beside becomes two columns in the ratio 7:5; below 36rem, the facts list
// stacks terms over values. In print, pages are A4, table heads repeat on each page, tables drop
// their scroll box and cells may wrap. Rows, figures, fact lists, notes and code blocks are not
// split across a page break, headings and captions stay with what follows, and .beside falls back
// to block so the figure prints under its table.
std::string_view page_style() {
  return R"css(:root {
  --text: #1f2328; --muted: #57606a; --faint: #8c959f; --rule: #d0d7de; --light-rule: #eaeef2;
  --accent: #0a58a8; --tint: #f6f8fa; --note: #fff8e1; --note-edge: #c99a1e;
}
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0; color: var(--text); background: #fff; line-height: 1.55; font-size: 1rem;
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, "Noto Sans",
    "Liberation Sans", "DejaVu Sans", sans-serif;
}
.page { max-width: 74rem; margin: 0 auto; padding: 1.5rem 1rem 3rem; }
header.title { border-bottom: 1px solid var(--rule); margin-bottom: 1.5rem; padding-bottom: .75rem; }
h1 { font-size: 2rem; line-height: 1.2; margin: 0 0 .4rem; }
h2 { font-size: 1.45rem; line-height: 1.25; margin: 2.75rem 0 1rem; padding-bottom: .3rem;
  border-bottom: 1px solid var(--rule); }
h3 { font-size: 1.15rem; line-height: 1.3; margin: 2rem 0 .75rem; }
p, ul, dl { max-width: 46rem; overflow-wrap: anywhere; }
.lead { color: var(--muted); font-size: 1.1rem; margin: 0; }
a { color: var(--accent); }
code { font-family: ui-monospace, "SFMono-Regular", Menlo, Consolas, "DejaVu Sans Mono", "Liberation Mono",
  monospace; font-size: .9em; background: var(--tint); padding: .05em .3em; border-radius: 3px; }
pre { background: var(--tint); border: 1px solid var(--light-rule); border-radius: 6px; padding: .75rem 1rem;
  overflow-x: auto; max-width: 46rem; font-size: .875rem; line-height: 1.45; }
pre code { background: none; padding: 0; font-size: 1em; }
code.option { white-space: nowrap; }
nav.contents { background: var(--tint); border: 1px solid var(--rule); border-radius: 6px;
  padding: .75rem 1.25rem; max-width: 46rem; }
nav.contents h2 { font-size: 1rem; margin: 0 0 .25rem; border: 0; padding: 0; }
nav.contents ol { margin: 0; padding-left: 1.4rem; }
nav.contents li { margin: .1rem 0; }
dl.facts { display: grid; grid-template-columns: minmax(9rem, max-content) minmax(0, 1fr); gap: .3rem 1.5rem;
  margin: 0 0 1.25rem; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; }
.table-box { max-width: 100%; overflow-x: auto; margin: 0 0 .5rem; }
.table-box:focus { outline: 2px solid var(--accent); outline-offset: 2px; }
table { border-collapse: collapse; font-size: .9rem; margin-bottom: .5rem; }
caption { caption-side: top; text-align: left; font-weight: 600; padding: 0 0 .4rem; }
th, td { padding: .2rem .65rem; border-bottom: 1px solid var(--light-rule); white-space: nowrap;
  vertical-align: baseline; }
thead th { border-bottom: 2px solid var(--text); text-align: left; font-weight: 600; vertical-align: bottom; }
tbody th, tfoot th { text-align: left; font-weight: 500; }
tbody + tbody { border-top: 2px solid var(--rule); }
tfoot th, tfoot td { border-top: 2px solid var(--rule); color: var(--muted); }
th.num, td.num { text-align: right; }
td.num { font-family: ui-monospace, "SFMono-Regular", Menlo, Consolas, "DejaVu Sans Mono", "Liberation Mono",
  monospace; font-size: .95em; font-variant-numeric: tabular-nums; }
td.strong { font-weight: 700; }
td.faint { color: var(--faint); }
td.flag { background: var(--note); font-weight: 700; }
.table-note { font-size: .85rem; color: var(--muted); margin: 0 0 1.5rem; }
.missing { border-left: 4px solid var(--note-edge); background: var(--note); padding: .5rem .8rem; }
figure { margin: 0 0 1.5rem; }
figure svg { display: block; max-width: 100%; height: auto; }
figcaption { font-size: .875rem; color: var(--muted); margin-top: .4rem; }
.beside { display: grid; grid-template-columns: minmax(0, 1fr); gap: 1rem 2rem; align-items: start; }
.gallery { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 20rem), 1fr)); gap: 1rem 2rem; }
footer { margin-top: 3rem; border-top: 1px solid var(--rule); padding-top: 1rem; font-size: .875rem;
  color: var(--muted); }
@media (min-width: 60rem) {
  .beside { grid-template-columns: minmax(0, 7fr) minmax(0, 5fr); }
}
@media (max-width: 36rem) {
  h1 { font-size: 1.6rem; }
  dl.facts { grid-template-columns: minmax(0, 1fr); gap: 0; }
  dl.facts dd { margin-bottom: .5rem; }
}
@media print {
  @page { size: A4; margin: 16mm 14mm; }
  body { font-size: 10pt; }
  .page { max-width: none; padding: 0; }
  a { color: inherit; text-decoration: none; }
  .table-box { overflow: visible; }
  th, td { white-space: normal; padding: .1rem .4rem; }
  tr, figure, dl.facts, .missing, pre { break-inside: avoid; page-break-inside: avoid; }
  thead { display: table-header-group; }
  tfoot { display: table-row-group; }
  h2, h3, caption { break-after: avoid; page-break-after: avoid; }
  .beside { display: block; }
  figure svg { max-height: 22cm; width: auto; max-width: 100%; }
}
)css";
}

}  // namespace tarvona::web_report
