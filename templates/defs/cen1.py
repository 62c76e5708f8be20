"""Area held by each lessee per tarla and parcel ("Centralizator Parcele - Arendasi"): one
column per lessee, [SOC1] to [SOC64]; the report hides the columns it does not need."""

from xlsdsl import Book, col_letters

FILE = "Cen1.xls"
LESSEES = 64


def build():
    book = Book()
    s = book.sheet("Centralizator1", landscape=True, repeat_rows=(4, 4))
    s.widths({"A": 9, "B": 9, "C": 10})
    s.title("C2", "CENTRALIZATOR PARCELE - ARENDASI")
    s.head("A4", "Tarla Nr.")
    s.head("B4", "Parcela Nr.")
    s.head("C4", "Total contracte")
    detail = {"A": "#TARLANR", "B": "#PARCNR", "C": "#TCON"}
    sums = {"C": "=SUM(C4:C5)"}
    kinds = {"C": "int"}
    for k in range(1, LESSEES + 1):
        col = col_letters(2 + k)  # D .. BO
        s.widths({col: 14})
        s.head(col + "4", "[SOC%d]" % k)
        detail[col] = "#SUP%d" % k
        sums[col] = "=SUM(%s4:%s5)" % (col, col)
        kinds[col] = "area"
    detail[col_letters(3 + LESSEES)] = "#DBF"  # BP
    s.height(4, 40)
    s.detail(5, detail)
    s.total(6, "A6:B6", sums, kinds=kinds)
    return book
