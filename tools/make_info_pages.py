#!/usr/bin/env python3
"""Writes the item-info panel's two pages (demo/Data/InGameInfo.html, InGameItemList.html).

The names come from the program's own tables, as the build's `item_tables` program (built
from items/core) writes them, so the pages and the program agree:

    make_info_pages.py ITEM_TABLES_PROGRAM [OUT_DIR]     write the pages (default demo/Data)
    make_info_pages.py --check ITEM_TABLES_PROGRAM DIR   fail when DIR's pages are not these

Each page reads its query string with a few lines of script and lists the ids it names.
"""
import json
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAGES = ("InGameInfo.html", "InGameItemList.html")


def tables(program):
    out = subprocess.run([program], check=True, stdout=subprocess.PIPE).stdout
    t = json.loads(out.decode("utf-8"))
    items, trinkets, entries = t["items"], t["trinkets"][1:], t["trinketCards"]
    if len(items) != 198 or len(trinkets) != 33 or len(entries) != 60:
        sys.exit("unexpected table sizes: %d items, %d trinkets, %d entries"
                 % (len(items), len(trinkets), len(entries)))
    # Cards 1..22 are the tarot cards (ids 7..28), 23..27 the playing cards and the joker
    # (ids 70..74).
    cards = entries[:22] + entries[55:60]
    return items, cards, trinkets


STYLE = """body { background: #111; color: #ccc; font: 13px Verdana, sans-serif; margin: 8px; }
h2 { color: #888; font-size: 13px; margin: 10px 0 4px; }
ul { margin: 0; padding-left: 18px; }
li { margin: 2px 0; }
a { color: #9cf; text-decoration: none; }
.none { color: #666; }"""

SCRIPT = """var WIKI = "https://thornwake.fandom.com/wiki/";
var DB = "https://cinderfall-items.net/";
function param(name) {
  var q = location.search.substring(1).split("&");
  for (var i = 0; i < q.length; i++) {
    var kv = q[i].split("=");
    if (decodeURIComponent(kv[0]) === name) return decodeURIComponent(kv.slice(1).join("="));
  }
  return "";
}
function ids(name) {
  return param(name).split(",").filter(function (s) { return s !== ""; });
}
function fill(listId, kind, names, list) {
  var ul = document.getElementById(listId);
  if (list.length === 0) {
    var none = document.createElement("li");
    none.className = "none";
    none.textContent = "none";
    ul.appendChild(none);
    return;
  }
  list.forEach(function (id) {
    var li = document.createElement("li");
    var n = parseInt(id, 10);
    var name = names[n - 1];
    if (name === undefined) {
      li.textContent = kind + " " + id;
    } else {
      var a = document.createElement("a");
      a.href = WIKI + encodeURIComponent(name.replace(/ /g, "_"));
      a.textContent = name;
      li.appendChild(a);
      var db = document.createElement("a");
      db.href = DB + kind.toLowerCase() + "/" + n;
      db.textContent = " [#" + n + "]";
      li.appendChild(db);
    }
    li.className = "entry";
    ul.appendChild(li);
  });
}"""


def page(title, sections, names):
    lines = ["<!DOCTYPE html>", "<html>", "<head>", '<meta charset="utf-8">',
             "<title>%s</title>" % title, "<style>", STYLE, "</style>", "</head>", "<body>"]
    for list_id, heading, _, _ in sections:
        lines.append('<h2>%s</h2>\n<ul id="%s"></ul>' % (heading, list_id))
    lines.append("<script>")
    for var, values in names:
        lines.append("var %s = %s;" % (var, json.dumps(values, ensure_ascii=False)))
    lines.append(SCRIPT)
    for list_id, _, kind, var in sections:
        param = list_id
        lines.append('fill("%s", "%s", %s, ids("%s"));' % (list_id, kind, var, param))
    lines += ["</script>", "</body>", "</html>", ""]
    return "\n".join(lines)


def pages(program):
    items, cards, trinkets = tables(program)
    info = page("Item(s) Info",
                [("items", "Items", "Item", "ITEMS"), ("cards", "Cards", "Card", "CARDS"),
                 ("trinkets", "Trinkets", "Trinket", "TRINKETS")],
                [("ITEMS", items), ("CARDS", cards), ("TRINKETS", trinkets)])
    owned = page("Owned Items", [("items", "Owned Items", "Item", "ITEMS")], [("ITEMS", items)])
    return dict(zip(PAGES, (info, owned)))


def main(argv):
    check = len(argv) > 1 and argv[1] == "--check"
    args = argv[2:] if check else argv[1:]
    if not args or len(args) > 2 or (check and len(args) != 2):
        sys.exit(__doc__)
    out = pathlib.Path(args[1]) if len(args) > 1 else ROOT / "demo/Data"
    written = pages(args[0])
    if not check:
        for name, text in written.items():
            (out / name).write_text(text, encoding="utf-8")
        return 0
    stale = [name for name, text in written.items()
             if not (out / name).is_file() or (out / name).read_bytes() != text.encode("utf-8")]
    for name in stale:
        print("%s does not match the program's item tables: run %s ITEM_TABLES_PROGRAM"
              % (out / name, pathlib.Path(argv[0]).name), file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
