#!/usr/bin/python3
"""Makes a Moodle assignment's "Download all submissions" as Moodle makes it, for the tests.

Usage: moodle_download.py OUT LAYOUT < PLAN.json

LAYOUT is "folders" (a folder per student, "Full Name_PARTICIPANT_assignsubmission_file_/NAME",
Moodle's default) or "flat" ("Full Name_PARTICIPANT_assignsubmission_file_NAME"); OUT ending in
.zip is the zip itself, otherwise the folder it unpacks to. The plan is a list of hand-ins:
{"name": "Seán O'Connor", "participant": "102", "file": "trabajo.docx", "as": FORM,
"text": TEXT}; the name is written as Moodle writes it (underscores as spaces, apostrophes
and & < > " ` | : \\ / dropped), the online text's file is "onlinetext.html". FORM says how the
student made the file from TEXT: "text" (UTF-8), "cp1252" (Notepad's ANSI), "docx"
(python-docx, a paragraph per line), "odt" (odfpy, a paragraph per line), "pdf" (Cairo, a
line of text per line), "html" (Moodle's online text as its editor writes it: a <p> per
line, its first word in a <span>, entities for what HTML reads), "link" (a symbolic link to
TEXT, a path).
"""
import io
import json
import os
import re
import stat
import sys
import tempfile
import zipfile


def moodle_name(full_name):
    """A full name as Moodle's download writes it."""
    return re.sub(r"[&<>\"`|':\\/]", "", full_name.replace("_", " "))


def document(form, text):
    """The bytes of TEXT made into FORM."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if form == "text" or form == "link":
        return text.encode("utf-8")
    if form == "cp1252":
        return text.encode("cp1252")
    if form == "html":
        import html
        def paragraph(line):
            first, _, rest = line.partition(" ")
            return '<p><span lang="es">%s</span> %s</p>\r\n' % (html.escape(first), html.escape(rest))
        return "".join(paragraph(line) for line in lines).encode("utf-8")
    if form == "docx":
        import docx
        made = docx.Document()
        for line in lines:
            made.add_paragraph(line)
        out = io.BytesIO()
        made.save(out)
        return out.getvalue()
    if form == "odt":
        from odf.opendocument import OpenDocumentText
        from odf.text import P
        made = OpenDocumentText()
        for line in lines:
            made.text.addElement(P(text=line))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "made.odt")
            made.save(path)
            with open(path, "rb") as f:
                return f.read()
    if form == "pdf":
        import cairo
        out = io.BytesIO()
        surface = cairo.PDFSurface(out, 595, 842)
        context = cairo.Context(surface)
        context.select_font_face("DejaVu Sans Mono")
        context.set_font_size(10)
        for n, line in enumerate(lines):
            context.move_to(40, 60 + 14 * n)
            context.show_text(line)
        surface.finish()
        return out.getvalue()
    raise ValueError(form)


def entry_name(hand_in, layout):
    """Where Moodle puts a hand-in in its download."""
    plugin = "onlinetext" if hand_in["as"] == "html" else "file"
    prefix = "%s_%s_assignsubmission_%s_" % (moodle_name(hand_in["name"]), hand_in["participant"], plugin)
    file = "onlinetext.html" if plugin == "onlinetext" else hand_in["file"]
    return prefix + ("/" if layout == "folders" else "") + file


def main():
    out, layout = sys.argv[1], sys.argv[2]
    plan = json.load(sys.stdin)
    if out.endswith(".zip"):
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as made:
            for hand_in in plan:
                name = entry_name(hand_in, layout)
                if hand_in["as"] == "link":
                    info = zipfile.ZipInfo(name)
                    info.create_system = 3
                    info.external_attr = (stat.S_IFLNK | 0o777) << 16
                    made.writestr(info, hand_in["text"])
                else:
                    made.writestr(name, document(hand_in["as"], hand_in["text"]))
        return
    os.makedirs(out, exist_ok=True)
    for hand_in in plan:
        path = os.path.join(out, entry_name(hand_in, layout))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if hand_in["as"] == "link":
            os.symlink(hand_in["text"], path)
            continue
        with open(path, "wb") as f:
            f.write(document(hand_in["as"], hand_in["text"]))


main()
