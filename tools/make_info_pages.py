#!/usr/bin/env python3
"""Writes the item-info panel's two pages (demo/Data/InGameInfo.html, InGameItemList.html).

The names come from the program's own tables (items/core/item_table.cpp for items and
trinkets, items/item_pickers.cpp for the cards), so the pages and the program agree.
Each page reads its query string with a few lines of script and lists the ids it names.
"""
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def c_strings(text, array_name):
    start = text.index(array_name)
    body = text[text.index("{", start) + 1 : text.index("};", start)]
    out = []
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"', body):
        out.append(m.group(1).replace('\\"', '"').replace("\\?", "?").replace("\\\\", "\\"))
    return out


def tables():
    items_src = (ROOT / "items/core/item_table.cpp").read_text(encoding="utf-8")
    pickers_src = (ROOT / "items/item_pickers.cpp").read_text(encoding="utf-8")
    items = c_strings(items_src, "ItemNames =")
    trinkets = c_strings(items_src, "TrinketNames =")[1:]
    entries = c_strings(pickers_src, "kTrinketCardEntries[60] =")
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


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "demo/Data"
    items, cards, trinkets = tables()
    info = page("Item(s) Info",
                [("items", "Items", "Item", "ITEMS"), ("cards", "Cards", "Card", "CARDS"),
                 ("trinkets", "Trinkets", "Trinket", "TRINKETS")],
                [("ITEMS", items), ("CARDS", cards), ("TRINKETS", trinkets)])
    owned = page("Owned Items", [("items", "Owned Items", "Item", "ITEMS")], [("ITEMS", items)])
    (out / "InGameInfo.html").write_text(info, encoding="utf-8")
    (out / "InGameItemList.html").write_text(owned, encoding="utf-8")


if __name__ == "__main__":
    main()
