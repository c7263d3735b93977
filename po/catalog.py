#!/usr/bin/env python3
"""The Spanish catalog, po/es.po, in the forms the page needs: a C++ table for the core
(translatedText under em++) and messages.js for the page's own texts. Only translated,
not fuzzy entries go in; an entry without one falls back to its English."""
import json
import sys

import polib


def translated(po_path):
    """The catalog's usable entries."""
    return [e for e in polib.pofile(po_path) if e.translated() and not e.obsolete]


# The sources whose texts never reach the page's core, so that the core's table leaves them
# out (the page's own texts go to messages.js instead): the commands' own folders, and the
# parts of the core's libraries that no entry point of the page calls (a class's roster,
# grading and Moodle files, the quiz bank, the printed handouts). command/modules.cpp is the
# loader's name in catalogs not yet merged with the template since it moved to modules/. The
# page takes only the calls from explanation/opengl_explain.cpp, not its text.
COMMAND_ONLY = ("command/", "modules/module_loader.cpp",
                "explorer/explorer_module.cpp", "explorer/explorer_panes.cpp",
                "pictures/sheet_module.cpp", "pictures/world_pictures.cpp", "pictures/handout_",
                "classroom/roster.cpp", "classroom/grading.cpp", "classroom/moodle.cpp",
                "classroom/quiz_bank.cpp", "output/", "web/page", "web/opengl_section.js",
                "explanation/opengl_explain.cpp")


def in_page_script(path):
    """Whether path is one of the page's script sources: web/page_*.js, joined into page.js
    (web/page.js in entries not yet merged with the template since the script was split)."""
    return path == "web/page.js" or (path.startswith("web/page_") and path.endswith(".js"))


def in_core(entry):
    """Whether a source compiled into the page's core uses the entry."""
    return any(not f.startswith(COMMAND_ONLY) for f, _ in entry.occurrences)


def c_string(text):
    """text as a C++ string literal, its UTF-8 kept as it is."""
    escapes = {"\\": "\\\\", '"': '\\"', "\n": "\\n", "\t": "\\t", "\r": "\\r"}
    return '"' + "".join(escapes.get(c, c) for c in text) + '"'


def cpp_table(entries):
    """A header with the core's entries sorted by msgid's bytes, as translatedText searches
    them."""
    rows = []
    for e in sorted(filter(in_core, entries), key=lambda e: e.msgid.encode("utf-8")):
        if e.msgid_plural:
            text, plural = e.msgstr_plural[0], e.msgstr_plural[1]
            rows.append(f"    {{{c_string(e.msgid)}, {c_string(text)}, {c_string(plural)}}},")
        else:
            rows.append(f"    {{{c_string(e.msgid)}, {c_string(e.msgstr)}, nullptr}},")
    return ("// Made from po/es.po by po/catalog.py at build time; edit po/es.po instead.\n"
            "#pragma once\n\n#include <cstddef>\n\n"
            "// A msgid and its Spanish (plural: the singular's and the plural's).\n"
            "struct CatalogEntry {\n    const char* msgid;\n    const char* text;\n"
            "    const char* plural;\n};\n\n"
            "constexpr CatalogEntry CATALOG[] = {\n" + "\n".join(rows) +
            ("\n" if rows else "    {\"\", \"\", nullptr},\n") + "};\n"
            f"constexpr size_t CATALOG_SIZE = {len(rows)};\n")


def page_messages(entries):
    """messages.js: the Spanish of the texts that the page's script and web/opengl_section.js
    write _("...")."""
    page = {e.msgid: e.msgstr for e in entries
            if not e.msgid_plural and any(in_page_script(f) or f == "web/opengl_section.js"
                                          for f, _ in e.occurrences)}
    return ("// Made from po/es.po at build time; edit po/es.po instead.\n"
            "globalThis.VIEW_STEPS_MESSAGES = " +
            json.dumps({"es": page}, ensure_ascii=False, indent=1, sort_keys=True) + ";\n")


def main():
    kind, po_path, out_path = sys.argv[1:4]
    entries = translated(po_path)
    text = cpp_table(entries) if kind == "cpp" else page_messages(entries)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
