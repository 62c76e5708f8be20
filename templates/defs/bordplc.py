"""Yearly rent payment schedule, signed on payment ("Borderou Plati Arenda"). The taxes are
computed in the sheet from the constants the report puts into S1:S4."""

from xlsdsl import Book, style, BOX

FILE = "BordPLC.xls"


def build():
    book = Book()
    s = book.sheet("Bord_Plati", landscape=True, repeat_rows=(7, 9))
    s.widths({"A": 5, "B": 26, "C": 28, "D": 14, "E": 9, "F": 10, "G": 8, "H": 11, "I": 11,
              "J": 9, "K": 9, "L": 8, "M": 11, "N": 12, "O": 8, "P": 2, "Q": 6, "R": 11,
              "S": 18, "T": 6})
    s.bold("A1", "Arendas : #NUME2")
    constant = style(kind="money", bold=True, border=BOX)
    for row, label, marker in ((1, "Baza impozabila %", "[BazaI]"),
                               (2, "Impozit pe venit %", "[Imp]"),
                               (3, "CASS -baza calcul", "[SalarM]")):
        s.text("Q%d" % row, label)
        s.put("S%d" % row, marker, constant)
    s.title("I4", "BORDEROU PLATI ARENDA")
    s.text("R4", "-impozit %")
    s.put("S4", "[CASS]", constant)
    s.bold("I5", "ANUL #ANUL")

    s.head("A7:A9", ["Nr.", "crt."])
    s.head("B7:B9", ["Numele si prenumele", "arendator"])
    s.head("C7:C9", ["Adresa"])
    s.head("D7:D9", ["C.N.P./C.U.I."])
    s.head("E7:E9", ["Supra-", "fata", "- HA -"])
    s.head("F7:F9", ["U.M. plata"])
    s.head("G7:G9", ["Pret", "unitar", "lei/UM"])
    s.head("H7:H9", ["Total", "brut", "cuvenit"])
    s.head("I7:I9", ["Baza", "impozabila", "LEI"])
    s.head("J7:K7", "IMPOZITE -LEI-")
    s.head("J8:J9", ["Pe venit"])
    s.head("K8:K9", ["CASS"])
    s.head("L7:M7", "NET DE PLATA")
    s.head("L8:L9", ["Cant.", "U.M."])
    s.head("M8:M9", ["Valoare", "-LEI-"])
    s.head("N7:N9", ["C.I."])
    s.head("O7:R7", "Contract")
    s.head("O8:Q9", "Nr.")
    s.head("R8:R9", "Data")
    s.head("S7:S9", ["SEMNATURA"])
    # The filler writes a zero as "-": N() reads it as 0, so one contract without a value
    # does not turn every total into #VALUE!. Constants are absolute: each copied row reads
    # the same S1:S4.
    s.detail(10, {"A": "%NRCRT", "B": "#NUME", "C": "#ADRESA1", "D": "#CNP", "E": "#SUPRAFT",
                  "F": "#UM", "G": "#PRETU", "H": "#VALOARE",
                  "I": "=N(H10)*N(G10)*$S$1/100",
                  "J": "=INT(I10*$S$2/100+0.5)",
                  "K": "=IF(I10>=$S$3,INT($S$3*$S$4/100+0.5),0)",
                  "L": '=IF(F10="LEI","-",IF(N(G10)=0,"-",INT(M10/G10+0.5)))',
                  "M": "=INT(N(H10)*N(G10)-J10-K10+0.5)",
                  "N": "#CI", "O": "#NRCON", "P": "/", "Q": "#NRCPER", "R": "#DATACON",
                  "T": "#DBF"},
             kinds={"J": "money", "K": "money", "L": "qty", "M": "money"})
    s.put("S10", None, style(border=BOX))
    s.height(10, 24)  # room to sign
    s.total(11, "H11", {"J": "=SUM(J9:J10)", "K": "=SUM(K9:K10)", "L": "=SUM(L9:L10)",
                        "M": "=SUM(M9:M10)"},
            kinds={"J": "money", "K": "money", "L": "qty", "M": "money"})
    return book
