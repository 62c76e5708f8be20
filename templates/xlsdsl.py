"""A small vocabulary for describing report templates, on top of xlwt (BIFF8).

Each template module under templates/defs/ describes its workbook with these calls; build.py
saves the result. Cells are addressed as on screen ("H8"), rows from 1.

Number formats of the detail row follow the marker's field name (FIELD_KINDS), because the
fillers write raw numbers and rely on the template's cell format: a date field arrives as a
day number and shows as a date only in a date-formatted cell.
"""

import struct

import xlwt
from xlwt.Utils import cell_to_rowcol2, col_by_name

FONT = "font: name Arial, height 200"

# Field name -> kind of cell in the detail row.
FIELD_KINDS = {
    "NRCRT": "nr",
    "DATACON": "date", "DATAINREG": "date", "EXPIRA": "date", "DATAP": "date",
    "SUPRAFT": "area", "SUPRAF": "area", "SUPU": "area", "SUPPARC": "area", "SUP": "area",
    "SUPRAFB": "area",
    "VALOARE": "money", "PLATA": "money", "DEPLATA": "money", "PRETU": "money",
    "BUC": "money", "CANT": "money", "NET": "int", "BRUT": "int", "BAZA": "int",
    "CASS": "int", "IMPOZIT": "int",
    "NRCON": "int", "NRINREG": "int", "ANAFERENT": "int", "DURATA": "int", "NRANI": "int",
    "TCON": "int", "PARCNR": "int", "BLOCF": "int", "APARCNR": "int", "SIRUTA": "int",
    "CATEGN": "int", "TARLANR": "center", "ACULTNR": "center", "UM": "center",
    "NRCPER": "center", "NRIPER": "center", "PARCDET": "center", "NRP": "center",
}

# Amounts and areas with thousands separators: a total of a large register is read at a
# glance ("1,234,567.50", not "1234567.5").
NUM_FORMATS = {
    "date": "DD.MM.YYYY",
    "area": "#,##0.0000",
    "money": "#,##0.00",
    "qty": "#,##0",
    "int": "0",
    "nr": "0",
}

_style_cache = {}


def style(kind="text", bold=False, size=10, border="", align="", wrap=False, fill=False,
          italic=False):
    """An xlwt style, built once per distinct description."""
    key = (kind, bold, size, border, align, wrap, fill, italic)
    if key in _style_cache:
        return _style_cache[key]
    parts = ["font: name Arial, height %d%s%s" % (size * 20, ", bold on" if bold else "",
                                                  ", italic on" if italic else "")]
    if not align:
        align = {"text": "left", "center": "center", "nr": "center"}.get(kind, "right")
    parts.append("align: horiz %s, vert center%s" % (align, ", wrap on" if wrap else ""))
    if border:
        parts.append("borders: " + border)
    if fill:
        parts.append("pattern: pattern solid, fore_colour gray25")
    fmt = NUM_FORMATS.get(kind)
    st = xlwt.easyxf("; ".join(parts), num_format_str=fmt) if fmt else xlwt.easyxf("; ".join(parts))
    _style_cache[key] = st
    return st


BOX = "left thin, right thin, top thin, bottom thin"


def rc(cell):
    """"H8" -> (7, 7), zero-based."""
    return cell_to_rowcol2(cell)


def col_index(letters):
    return col_by_name(letters)


def col_letters(index):
    """Zero-based column index -> "A", ..., "Z", "AA", ..."""
    s = ""
    index += 1
    while index:
        index, r = divmod(index - 1, 26)
        s = chr(65 + r) + s
    return s


def kind_of_marker(marker):
    if marker.upper() == "%NRCRT":
        return "nr"
    if marker.startswith("#"):
        name = marker[1:].upper()
        if name in FIELD_KINDS:
            return FIELD_KINDS[name]
        if name.startswith("SUP") or (name.startswith("T") and name[1:].isdigit()):
            return "area"
    return "text"


class Sheet:
    def __init__(self, book, name, landscape=False, fit_width=True, repeat_rows=None,
                 paper="A4"):
        self.book = book
        self.ws = book.wb.add_sheet(name, cell_overwrite_ok=False)
        self.index = len(book.sheets)
        book.sheets.append(self)
        ws = self.ws
        ws.portrait = 0 if landscape else 1
        ws.paper_size_code = {"A4": 9, "A3": 8}[paper]
        ws.header_str = b""
        ws.footer_str = b"Pagina &P din &N"
        ws.left_margin = ws.right_margin = 0.4
        ws.top_margin = ws.bottom_margin = 0.6
        ws.print_centered_horz = 1
        if fit_width:
            # One page wide, as many pages tall as the records need.
            ws.fit_num_pages = 1
            ws.fit_width_to_pages = 1
            ws.fit_height_to_pages = 0
        if repeat_rows:
            book.print_titles.append((self.index, repeat_rows[0] - 1, repeat_rows[1] - 1))
        _number_pages_on(ws)

    # --- layout -----------------------------------------------------------------------
    def widths(self, chars_by_column):
        """{"A": 6, "B": 30, ...} in characters."""
        for letters, chars in chars_by_column.items():
            self.ws.col(col_index(letters)).width = int(chars * 256)

    def height(self, row, points):
        r = self.ws.row(row - 1)
        r.height_mismatch = True
        r.height = int(points * 20)

    # --- cells ------------------------------------------------------------------------
    def put(self, cell, value, st=None):
        r, c = rc(cell)
        if isinstance(value, str) and value.startswith("="):
            value = xlwt.Formula(value[1:])
        self.ws.write(r, c, value, st if st is not None else style())

    def title(self, cell, text, size=14):
        self.put(cell, text, style(bold=True, size=size, align="left"))

    def bold(self, cell, text, align="left"):
        self.put(cell, text, style(bold=True, align=align))

    def text(self, cell, text, align="left", italic=False):
        self.put(cell, text, style(align=align, italic=italic))

    def blank(self, cell, st):
        r, c = rc(cell)
        self.ws.write(r, c, None, st)

    def head(self, area, text):
        """A boxed, bold, centred heading over "B6" or "B6:D6". A list of texts stacks one
        line per row of the area (the lines stay separate cells), a text is one merged cell
        (line breaks allowed)."""
        first, _, last = area.partition(":")
        last = last or first
        r1, c1 = rc(first)
        r2, c2 = rc(last)
        if isinstance(text, list):
            assert c1 == c2 and len(text) <= r2 - r1 + 1, area
            for i, r in enumerate(range(r1, r2 + 1)):
                edges = ["left thin", "right thin"]
                if r == r1:
                    edges.append("top thin")
                if r == r2:
                    edges.append("bottom thin")
                st = style(bold=True, border=", ".join(edges), align="center", fill=True)
                self.ws.write(r, c1, text[i] if i < len(text) else None, st)
            return
        st = style(bold=True, border=BOX, align="center", wrap=True, fill=True)
        if (r1, c1) == (r2, c2):
            self.ws.write(r1, c1, text, st)
        else:
            self.ws.write_merge(r1, r2, c1, c2, text, st)

    def detail(self, row, cells, kinds=None):
        """The detail row: {"A": "%NRCRT", "B": "#NUME1", "C": "/", "J": "=H5-I5", ...}.
        Cells are boxed and formatted by the field they receive (formulas as amounts unless
        kinds says otherwise); "#DBF" stands outside the box."""
        for letters, value in cells.items():
            cell = "%s%d" % (letters, row)
            if value.upper() == "#DBF":
                self.put(cell, value, style(align="left"))
                continue
            kind = kind_of_marker(value)
            if value == "/":
                kind = "center"
            elif value.startswith("="):
                kind = "money"
            kind = (kinds or {}).get(letters, kind)
            self.put(cell, value, style(kind=kind, border=BOX))

    def boxes(self, row, first, last, kind="text"):
        """Empty boxed cells, so a row prints as part of the table."""
        for c in range(col_index(first), col_index(last) + 1):
            r, _ = rc("A%d" % row)
            self.ws.write(r, c, None, style(kind=kind, border=BOX))

    def total(self, row, label_area, sums, label="TOTAL", kinds=None):
        """A totals row: the label (boxed, bold; "F8" or "B8:F8") and formulas by column,
        e.g. {"H": "=SUM(H7:H8)"}."""
        first, _, last = label_area.partition(":")
        r1, c1 = rc(first)
        st = style(bold=True, border=BOX, align="center")
        if last:
            _, c2 = rc(last)
            self.ws.write_merge(r1, r1, c1, c2, label, st)
        else:
            self.ws.write(r1, c1, label, st)
        for letters, formula in sums.items():
            kind = (kinds or {}).get(letters, "money")
            self.put("%s%d" % (letters, row), formula, style(kind=kind, bold=True, border=BOX))


class Book:
    def __init__(self):
        self.wb = xlwt.Workbook(encoding="cp1250")
        self.sheets = []
        self.print_titles = []  # (sheet index, first row, last row), zero-based

    def sheet(self, name, **kw):
        return Sheet(self, name, **kw)

    def save(self, path):
        wb = self.wb
        wb.active_sheet = 0
        if self.print_titles:
            _add_print_titles(wb, self.print_titles)
        wb.save(path)


def _number_pages_on(ws):
    """xlwt always sets the page set-up's "own first page number" flag, so every sheet
    printed with the workbook starts again at page 1 ("Pagina 1 din 4" on page 3); without
    it the pages are numbered on over the whole workbook."""
    settings = ws._Worksheet__print_settings_rec

    def numbered_on():
        recs = bytearray(settings())
        # SETUP (0x00A1, 34 bytes) ends the print settings; its flags follow paper, scale,
        # first page, fit width and fit height.
        setup = len(recs) - 38
        assert struct.unpack_from("<HH", recs, setup) == (0x00A1, 34)
        recs[setup + 4 + 10] &= ~0x80 & 0xFF
        return bytes(recs)

    ws._Worksheet__print_settings_rec = numbered_on


def _add_print_titles(wb, titles):
    """xlwt writes no defined names; the built-in name Print_Titles (rows repeated on every
    printed page) is a NAME record after EXTERNSHEET in the workbook's link table."""
    refs = wb._Workbook__sheet_refs
    if wb._ownbook_supbookx is None:
        wb.setup_ownbook()
    names = []
    for sheet_index, r1, r2 in titles:
        key = (wb._ownbook_supbookx, sheet_index, sheet_index)
        if key not in refs:
            refs[key] = len(refs)
        ixti = refs[key]
        # tArea3d, whole rows r1..r2 (columns 0..255)
        rpn = struct.pack("<BHHHHH", 0x3B, ixti, r1, r2, 0, 0xFF)
        body = struct.pack("<HBBHHHBBBB", 0x0020, 0, 1, len(rpn), 0, sheet_index + 1,
                           0, 0, 0, 0) + b"\x00\x07" + rpn
        names.append(struct.pack("<HH", 0x0018, len(body)) + body)
    original = wb._Workbook__all_links_rec

    def links():
        return original() + b"".join(names)

    wb._Workbook__all_links_rec = links
