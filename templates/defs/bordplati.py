"""Payments in produce per product ("Borderou Plati pe produse"). Rows 4-9 of "Plati" are one
product's block; the report copies the block once per further product."""

from xlsdsl import Book

FILE = "BordPlati.xls"


def titles(s):
    s.head("A5:A6", ["Nr.", "crt."])
    s.head("B5:E5", "Contract")
    s.head("B6:D6", "Numar")
    s.head("E6", "Data")
    s.head("F5:F6", "Arendator")
    s.head("G5:H5", "Plati")
    s.head("G6", "Cantitate")
    s.head("H6", "Valoare")


DETAIL = {"A": "%NRCRT", "B": "#NRCON", "C": "/", "D": "#NRCPER", "E": "#DATACON",
          "F": "#NUME1", "G": "#CANT", "H": "#VALOARE", "I": "#DBF"}
WIDTHS = {"A": 5, "B": 8, "C": 2, "D": 6, "E": 11, "F": 32, "G": 12, "H": 12, "I": 6}


def build():
    book = Book()
    s = book.sheet("Plati", landscape=False)
    s.widths(WIDTHS)
    s.title("A1", "BORDEROU PLATI - PRODUSE")
    s.bold("A2", "[aferent]")
    s.bold("A4", "PRODUSUL:")
    s.bold("E4", "#PRODUS")
    titles(s)
    s.detail(7, DETAIL)
    s.total(8, "F8", {"G": "=SUM(G6:G7)", "H": "=SUM(H6:H7)"})

    s = book.sheet("Contracte neplatite", landscape=False, repeat_rows=(5, 6))
    s.widths(WIDTHS)
    s.title("A1", "BORDEROU CONTRACTE CU PLATA IN PRODUSE NEPLATITE")
    s.bold("A2", "[aferent]")
    titles(s)
    s.detail(7, DETAIL)
    return book
