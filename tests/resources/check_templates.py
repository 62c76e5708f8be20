#!/usr/bin/python3
"""Checks the shipped .xls templates against the layouts the report code relies on.

Usage: /usr/bin/python3 check_templates.py <folder of the .xls templates>

Read with xlrd (an independent reader) and recalculated by Gnumeric's ssconvert (which also
gives the formulas' text through an .xlsx copy). The expectations below are written from the
report descriptions, not from the template sources, so a slip in either shows here.
"""

import os
import re
import subprocess
import sys
import tempfile
import zipfile

import xlrd

DATE_FIELDS = {"#DATACON", "#DATAINREG", "#EXPIRA", "#DATAP"}


def row(r, text, start="A"):
    """row(7, "%NRCRT #NRCON / ...") -> {"A7": "%NRCRT", "B7": "#NRCON", "C7": "/", ...};
    "_" leaves a column out."""
    cells = {}
    c = col_number(start)
    for token in text.split():
        if token != "_":
            cells["%s%d" % (col_name(c), r)] = token
        c += 1
    return cells


def col_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n - 1


def col_name(index):
    s = ""
    index += 1
    while index:
        index, rem = divmod(index - 1, 26)
        s = chr(65 + rem) + s
    return s


def merge(*dicts):
    out = {}
    for d in dicts:
        out.update(d)
    return out


CEN1_DETAIL = merge(row(5, "#TARLANR #PARCNR #TCON"),
                    {"%s5" % col_name(2 + k): "#SUP%d" % k for k in range(1, 65)},
                    {"BP5": "#DBF"})
CEN1_HEAD = merge(row(4, "_ _ _"), {"A4": "Tarla Nr.", "B4": "Parcela Nr.",
                                    "C4": "Total contracte"},
                  {"%s4" % col_name(2 + k): "[SOC%d]" % k for k in range(1, 65)})

CONTRACT_MODEL = {
    "sheets": ["Raport"],
    "Raport": {
        "detail": 7,
        "cells": merge({"A1": "#PRIMARIE", "L3": "CONTRACTE DE #TIPCON"},
                       row(7, "%NRCRT #NRCON / #NRCPER #DATACON #NRINREG / #NRIPER "
                              "#DATAINREG #EXPIRA #NUME1 #CNP1 #ADRESA1 #LOC1 #TELEFON #EMAIL "
                              "#NUME2 #CNP2 #Adresa2 #Loc2 #Jud2 #SUPRAFT #VALOARE #TIPPLATA "
                              "#OBS #Notificari #DBF")),
        "formulas": {"V8": "SUM(V6:V7)", "W8": "SUM(W6:W7)"},
        "labels": {"TOTAL": 8},
    },
}

EXPECTED = {
    "Cen1.xls": {
        "sheets": ["Centralizator1"],
        "Centralizator1": {
            "detail": 5,
            "cells": merge(CEN1_HEAD, CEN1_DETAIL),
            "formulas": merge({"C6": "SUM(C4:C5)", "D6": "SUM(D4:D5)"},
                              {"BO6": "SUM(BO4:BO5)"}),
            "labels": {"TOTAL": 6},
        },
    },
    "TabNom.xls": {
        "sheets": ["TabelNominal"],
        "TabelNominal": {
            "detail": 9,
            "cells": merge({"D3": "TABEL NOMINAL",
                            "D4": "Privind contractele de arenda incheiate",
                            "A6": "Nr.", "B6": "Nume si prenume",
                            "C6": "Nr. si data", "C7": "incheierii", "C8": "Contractului",
                            "D6": "Nr. si data", "D7": "inregistrarii", "D8": "Contractului",
                            "E6": "Suprafata", "E7": "(ha)", "F6": "Durata",
                            "F7": "Contractului", "F8": "(ani)", "G6": "Categoria",
                            "G7": "de", "G8": "folosinta"},
                           row(9, "%NRCRT #NUME1 #NDCON #NDINR #SUP #DURATA #CATEG #DBF")),
            "formulas": {"E10": "SUM(E8:E9)"},
            "labels": {"TOTAL": 10},
        },
    },
    "Expirate.xls": CONTRACT_MODEL,
    "Filtrare.xls": {
        "sheets": ["Model3"],
        "Model3": {
            "detail": 8,
            "cells": merge({"A1": "#PRIMARIE", "B8": "#NRCON", "C8": "#DATACON",
                            "D8": "#NRINREG", "E8": "#EXPIRA"},
                           row(8, "#TARLADEN #TARLANR #PARCNR #PARCDET #BLOCF #NRCAD "
                                  "#NRCADOLD #APARCNR #ACULTNR #SUPRAF #SUPU #CATEG #CULTURA "
                                  "#LOCALIT #ACT #VECINN #VECINE #VECINS #VECINV #OBS "
                                  "#Notificari #DBF", start="T")),
            "present": ["#NUME1", "#NUME2", "#SUPRAFT", "#VALOARE", "#TIPPLATA"],
            "formulas": {"AC9": "SUM(AC7:AC8)", "AD9": "SUM(AD7:AD8)"},
            "labels": {"TOTAL": 9},
        },
    },
    "Filtrare1.xls": {
        "sheets": ["Model1"],
        "Model1": {
            "detail": 7,
            "cells": row(7, "%NRCRT #NRINREG #DATAINREG #TARLANR #TARLADEN #PARCNR #PARCDET "
                            "#CATEG #SUPRAF #BLOCF _ #CULTURA #DBF"),
            "empty": ["K7"],
            "formulas": {"I8": "SUM(I6:I7)"},
            "labels": {"TOTAL": 8},
        },
    },
    "Filtrare2.xls": {
        "sheets": ["Model2"],
        "Model2": {
            "detail": 5,
            "cells": row(5, "%NRCRT #NUME1 #NRINREG #DATACON #DURATA #SUPRAF #CATEG #BLOCF "
                            "#DBF"),
            "present": ["CAPITOLUL XVa: Inregistrari privind contractele de arendare"],
        },
    },
    "Lista.xls": {
        "sheets": ["Curte Conturi"],
        "Curte Conturi": {
            "detail": 8,
            # The period the list was asked for stands under its title.
            "cells": merge({"A1": "PRIMARIA", "C1": "#PRIMARIE", "G9": "TOTAL",
                            "D4": "#PERIOADA"},
                           row(8, "%NRCRT #NUME1 #CNP1 #NRCON / #NRCPER #DATACON #SUPRAFT "
                                  "#VALOARE #TIPPLATA #DBF")),
            "nonempty": ["D3"],
            "formulas": {"H9": "SUM(H7:H8)"},
        },
    },
    "BordPLC.xls": {
        "sheets": ["Bord_Plati"],
        "print_titles": {"Bord_Plati": (7, 9)},
        "Bord_Plati": {
            "detail": 10,
            "cells": merge({"A1": "Arendas : #NUME2", "Q1": "Baza impozabila %",
                            "S1": "[BazaI]", "Q2": "Impozit pe venit %", "S2": "[Imp]",
                            "Q3": "CASS -baza calcul", "S3": "[SalarM]",
                            "I4": "BORDEROU PLATI ARENDA", "R4": "-impozit %", "S4": "[CASS]",
                            "I5": "ANUL #ANUL", "H11": "TOTAL", "S7": "SEMNATURA"},
                           row(10, "%NRCRT #NUME #ADRESA1 #CNP #SUPRAFT #UM #PRETU #VALOARE"),
                           row(10, "#CI #NRCON / #NRCPER #DATACON _ #DBF", start="N")),
            "formulas": {
                "I10": "N(H10)*N(G10)*$S$1/100",
                "J10": "INT(I10*$S$2/100+0.5)",
                "K10": "IF(I10>=$S$3,INT($S$3*$S$4/100+0.5),0)",
                "L10": 'IF(F10="LEI","-",IF(N(G10)=0,"-",INT(M10/G10+0.5)))',
                "M10": "INT(N(H10)*N(G10)-J10-K10+0.5)",
                "J11": "SUM(J9:J10)", "K11": "SUM(K9:K10)", "L11": "SUM(L9:L10)",
                "M11": "SUM(M9:M10)"},
        },
    },
    "Aviz.xls": {
        "sheets": ["Aviz", "Factura"],
        "Aviz": {"present": ["AVIZ DE INSOTIRE A MARFII", "[DATAP]", "#PRODUS", "#UM",
                             "#CANT", "#PRETTVA"],
                 "contains": ["[ARENDAS]", "[CUIA]", "[NRP]", "[ARENDATOR]", "[CUI]",
                              "[ADRESA]", "[JUD]", "[CISERIA]", "[CINR]"],
                 "date_cells": ["[DATAP]"]},
        "Factura": {"present": ["FACTURA", "[DATAP]", "#PRODUS", "#UM", "#CANT",
                                "#PRETTVA"],
                    "contains": ["[ARENDAS]", "[CUIA]", "[NRP]", "[ARENDATOR]", "[CUI]",
                                 "[ADRESA]", "[JUD]", "[CISERIA]", "[CINR]"],
                    "date_cells": ["[DATAP]"]},
    },
    "APIA.xls": {
        "sheets": ["APIA"],
        "APIA": {
            "detail": 7,
            "cells": merge({"H8": "TOTAL", "M6": 7.0, "A6": 0.0},
                           row(7, "%NRCRT #TIPCON #NRINREG / #NRIPER #DATAINREG #NUME1 "
                                  "#EXPIRA #SUPRAFT #BLOCF #APARCNR #ACULTNR #SUPRAF #DBF")),
            "present": ["VIZA PRIMARIEI", "Anexa nr. 1"],
            "formulas": {"M8": "SUM(M6:M7)-7"},
            "zero_totals": ["M8"],
        },
    },
    "Borderou.xls": {
        "sheets": ["Foaie1"],
        "Foaie1": {
            "detail": 6,
            "cells": merge({"F5": "T1", "B7": "TOTAL"},
                           row(6, "%NRCRT #NUME1 #CNP1 #CONTRACT #NRANI #T1 #DBF")),
            "empty": ["E2", "E3"],
            "formulas": {"F7": "SUM(F5:F6)"},
        },
    },
    "BordPlati.xls": {
        "sheets": ["Plati", "Contracte neplatite"],
        "Plati": {
            "detail": 7,
            "cells": merge({"A1": "BORDEROU PLATI - PRODUSE", "A2": "[aferent]",
                            "A4": "PRODUSUL:", "E4": "#PRODUS", "F8": "TOTAL"},
                           row(7, "%NRCRT #NRCON / #NRCPER #DATACON #NUME1 #CANT #VALOARE "
                                  "#DBF")),
            "formulas": {"G8": "SUM(G6:G7)", "H8": "SUM(H6:H7)"},
            # rows 4-9 are the block the report copies: nothing below them
            "last_row": 9,
        },
        "Contracte neplatite": {
            "detail": 7,
            "cells": merge({"A1": "BORDEROU CONTRACTE CU PLATA IN PRODUSE NEPLATITE",
                            "A2": "[aferent]"},
                           row(7, "%NRCRT #NRCON / #NRCPER #DATACON #NUME1 #CANT #VALOARE "
                                  "#DBF")),
            "formulas": {},
        },
    },
    "CenArend.xls": {
        "sheets": ["CenArendatori"],
        "CenArendatori": {
            "detail": 6,
            "cells": merge({"C7": "TOTAL"},
                           row(6, "%NRCRT #NUME1 #CNP1 #SUPRAFT #VALOARE #TIPPLATA #DBF")),
            "present": ["TABEL CENTRALIZATOR"],
            "formulas": {"D7": "SUM(D5:D6)", "E7": "SUM(E5:E6)"},
        },
    },
    "CenBloc.xls": {
        "sheets": ["Raport"],
        "Raport": {
            "detail": None,
            "cells": {"A1": "[ARENDAS]", "B3": "Localitatea :  ", "C3": "[Localit]",
                      "B4": "Arendas :  ", "C4": "[NUME2]", "E8": "/", "I8": "/",
                      "C6": "CNP/CUI", "L6": "Suprafata\narendata-ha", "K9": "TOTAL"},
            "empty": ["M7", "N7"],
            "date_cols": {8: ["G", "K"]},
            "formulas": {"L9": "SUM(L7:L8)", "M9": "SUM(M7:M8)", "N9": "SUM(N7:N8)"},
            "zero_totals": ["L9", "M9", "N9"],
        },
    },
    "CenPlati.xls": {
        "sheets": ["Situatie_Plati", "Numerar", "Virament", "Produse"],
        "Situatie_Plati": {
            "detail": 7,
            "cells": merge({"A2": "Situatia centralizatoare a platilor efectuate", "A3": "#Azi"},
                           row(7, "%NRCRT #NUME1 #NRCON / #NRCPER #DATACON"),
                           row(7, "#DEPLATA #PLATA", start="H"), {"K7": "#DBF"}),
            "formulas": {"G7": "H7/0.83875", "J7": "H7-I7", "G8": "SUM(G6:G7)",
                         "H8": "SUM(H6:H7)", "I8": "SUM(I6:I7)", "J8": "SUM(J6:J7)"},
            "labels": {"TOTAL": 8},
        },
        "Numerar": {
            "detail": 7,
            "cells": merge({"A2": "Situatia centralizatoare a platilor efectuate cu numerar",
                            "A3": "#Azi"},
                           row(7, "%NRCRT #NUME1 #NRCON / #NRCPER #DATACON #PLATA #DBF")),
            "formulas": {"G8": "SUM(G6:G7)"},
            "labels": {"TOTAL": 8},
        },
        "Virament": {
            "detail": 7,
            "cells": merge({"A2": "Situatia centralizatoare a platilor efectuate prin "
                                  "virament", "A3": "#Azi"},
                           row(7, "%NRCRT #NUME1 #NRCON / #NRCPER #DATACON #PLATA #DBF")),
            "formulas": {"G8": "SUM(G6:G7)"},
            "labels": {"TOTAL": 8},
        },
        "Produse": {
            "detail": 7,
            "cells": merge({"A2": "Situatia centralizatoare a platilor efectuate in produse",
                            "A3": "#Azi"},
                           row(7, "%NRCRT #NUME1 #NRCON / #NRCPER #DATACON #PRODUS #UM #BUC "
                                  "#PLATA #DBF")),
            "formulas": {"J8": "SUM(J6:J7)"},
            "labels": {"TOTAL": 8},
        },
    },
    "CheckSup.xls": {
        "sheets": ["Raport"],
        "Raport": {
            "detail": 5,
            "cells": merge({"A3": "Nr.\ncrt.", "B3": "Contract", "B4": "Numar",
                            "E4": "Din data", "F3": "Arendator", "G3": "Arendas",
                            "J3": "Diferenta"},
                           row(5, "%NRCRT #NRCON / #NRCPER #DATACON #NUME1 #NUME2 #SUPRAFT "
                                  "#SUPPARC _ #DBF")),
            "formulas": {"J5": "N(H5)-N(I5)", "H6": "SUM(H4:H5)", "I6": "SUM(I4:I5)",
                         "J6": "SUM(J4:J5)"},
            "labels": {"TOTAL": 6},
            "zero_totals": ["H6", "I6", "J6"],
        },
    },
    "D112.xls": {
        "sheets": ["Sheet1", "De verificat"],
        "Sheet1": {
            "detail": 2,
            "cells": merge(row(1, "numefam prenume cnp casa_asig plata_net plata_brut "
                                  "baza_calcul cass impozit"),
                           row(2, "#NUME #PRENUME #CNP #JUD #NET #BRUT #BAZA #CASS #IMPOZIT "
                                  "#DBF")),
            "formulas": {"E3": "SUM(E1:E2)", "F3": "SUM(F1:F2)", "G3": "SUM(G1:G2)",
                         "H3": "SUM(H1:H2)", "I3": "SUM(I1:I2)"},
            "labels": {"TOTAL": 3},
            "zero_totals": ["E3", "F3", "G3", "H3", "I3"],
            "last_row": 3,
        },
        "De verificat": {
            "detail": 2,
            "cells": merge(row(1, "Arendator CNP"), {"C1": "De verificat"},
                           row(2, "#NUME #CNP #MOTIV #DBF")),
            "last_row": 2,
        },
    },
    "DetCon.xls": {
        "sheets": ["Parcele"],
        "Parcele": {
            "detail": 6,
            "cells": merge({"B2": "CONTRACT ", "D2": "#NUME1"},
                           row(6, "%NRCRT #TARLADEN #TARLANR #PARCNR #PARCDET #BLOCF #NRCAD "
                                  "#NRCADOLD #CATEG #SUPRAF #APARCNR #ACULTNR #ACT #VECINN "
                                  "#VECINE #VECINS #VECINV #LOCALIT #SIRUTA #DBF")),
            "formulas": {"J7": "SUM(J5:J6)"},
            "labels": {"TOTAL": 7},
        },
    },
    "ListaPlati.xls": {
        "sheets": ["Numerar", "Virament", "Produse"],
        "Numerar": {
            "detail": 7,
            "cells": merge({"A2": "Lista platilor efectuate cu numerar", "A3": "#Azi",
                            "H8": "TOTAL", "H5": "Dispozitie de plata"},
                           row(7, "%NRCRT #NUME1 #LOC1 #NRCON / #NRCPER #DATACON #NRP #DATAP "
                                  "#PLATA #DBF")),
            "formulas": {"I8": "SUM(J6:J7)"},
        },
        "Virament": {
            "detail": 7,
            "cells": merge({"A2": "Lista platilor efectuate prin virament", "A3": "#Azi",
                            "H8": "TOTAL", "H5": "Ordin de plata"},
                           row(7, "%NRCRT #NUME1 #LOC1 #NRCON / #NRCPER #DATACON #NRP #DATAP "
                                  "#PLATA #DBF")),
            "formulas": {"I8": "SUM(J6:J7)"},
        },
        "Produse": {
            "detail": 7,
            "cells": merge({"A2": "Lista platilor efectuate in produse", "A3": "#Azi",
                            "K8": "TOTAL", "K5": "Document"},
                           row(7, "%NRCRT #NUME1 #LOC1 #NRCON / #NRCPER #DATACON #PRODUS #UM "
                                  "#BUC #NRP #DATAP #PLATA #DBF")),
            "formulas": {"L8": "SUM(M6:M7)"},
        },
    },
    "SitPlati.xls": {
        "sheets": ["Raport"],
        "print_titles": {"Raport": (6, 7)},
        "Raport": {
            "detail": 8,
            "cells": merge({"A1": "#UNITATEA", "E2": "SITUATIE PLATI", "I2": "la data de",
                            "L2": "#DataAzi", "B3": "Arendator  ", "C3": "#ARENDATOR",
                            "B4": "Contract nr.  ", "C4": "#NRCON", "D4": "din data de ",
                            "E4": "#DATACON", "B6": "Document justificativ",
                            "G6": "Mod de plata", "L7": "De plata", "M7": "Platit"},
                           row(8, "%NRCRT #DOCJUS #NRP #DATAP #ANAFERENT #SUPRAFT #PRODUS #UM "
                                  "#BUC #PRETU _ #DEPLATA #PLATA #DBF")),
            "formulas": {"K8": "N(J8)*N(I8)", "K9": "SUM(K7:K8)", "L9": "SUM(L7:L8)",
                         "M9": "SUM(M7:M8)", "M10": "L9-M9"},
            "labels": {"TOTAL": 9, "REST DE PLATA": 10},
            "zero_totals": ["K9", "L9", "M9", "M10"],
        },
    },
    "Statistica.xls": {
        "sheets": ["Cap1-Pret teren agricol", "Cap2-Arenda"],
        "Cap1-Pret teren agricol": {"absent": ["#DBF"]},
        "Cap2-Arenda": {
            "detail": 7,
            "cells": row(7, "%NRCRT #JUD1 #LOC1 #NRCON #PER #SUPRAFT #CATEGN #REDEV #DBF"),
        },
    },
    "ImportProb.xls": {
        "sheets": ["Probleme"],
        "Probleme": {
            "cells": {"A1": "Tip", "B1": "Foaia", "C1": "Randul", "D1": "Coloana",
                      "E1": "Valoarea", "F1": "Problema"},
            "absent": ["#DBF"],
        },
    },
}

failures = []


def fail(where, message):
    failures.append("%s: %s" % (where, message))


def cell_ref(r, c):
    return "%s%d" % (col_name(c), r + 1)


def parse_ref(ref):
    m = re.match(r"([A-Z]+)(\d+)$", ref)
    return int(m.group(2)) - 1, col_number(m.group(1))


def texts(sheet):
    """{"A1": value} of every non-empty cell."""
    out = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            v = sheet.cell_value(r, c)
            if v != "":
                out[cell_ref(r, c)] = v
    return out


def is_date_format(book, sheet, r, c):
    xf = book.xf_list[sheet.cell_xf_index(r, c)]
    fmt = book.format_map[xf.format_key].format_str.lower()
    return "d" in fmt and "y" in fmt


def xlsx_formulas(path, workdir):
    """Formulas per sheet index, {sheet: {"H8": "SUM(H7:H8)"}}, through a Gnumeric .xlsx."""
    out_path = os.path.join(workdir, os.path.basename(path) + ".xlsx")
    run = subprocess.run(["ssconvert", path, out_path], capture_output=True, text=True)
    if run.returncode != 0 or run.stderr.strip():
        fail(os.path.basename(path), "Gnumeric complains: " + run.stderr.strip())
    result = {}
    with zipfile.ZipFile(out_path) as z:
        for name in z.namelist():
            m = re.match(r"xl/worksheets/sheet(\d+)\.xml$", name)
            if not m:
                continue
            xml = z.read(name).decode("utf-8")
            formulas = {}
            for cm in re.finditer(r'<c r="([A-Z]+\d+)"[^>]*?(?<!/)>(.*?)</c>', xml, re.S):
                fm = re.search(r"<f[^>]*>(.*?)</f>", cm.group(2), re.S)
                if fm:
                    formulas[cm.group(1)] = (fm.group(1).replace("&quot;", '"')
                                             .replace("&gt;", ">").replace("&lt;", "<")
                                             .replace("&amp;", "&"))
            result[int(m.group(1)) - 1] = formulas
    return result


def recalculated(path, workdir):
    """Values after Gnumeric's recalculation, per sheet index: {idx: {"H8": "0"}}."""
    stem = os.path.join(workdir, os.path.basename(path))
    run = subprocess.run(["ssconvert", "--recalc", "-S", path, stem + ".%n.csv"],
                         capture_output=True, text=True)
    if run.returncode != 0 or run.stderr.strip():
        fail(os.path.basename(path), "Gnumeric complains: " + run.stderr.strip())
    import csv
    values = {}
    i = 0
    while os.path.exists("%s.%d.csv" % (stem, i)):
        with open("%s.%d.csv" % (stem, i), newline="") as f:
            grid = {}
            for r, line in enumerate(csv.reader(f)):
                for c, v in enumerate(line):
                    if v != "":
                        grid[cell_ref(r, c)] = v
            values[i] = grid
        i += 1
    return values


def norm(formula):
    # Readers print a stored constant with all its binary digits (0.83875 -> 0.8387499...).
    formula = re.sub(r"\d+\.\d{10,}", lambda m: "%.9g" % float(m.group()), formula)
    return formula.replace(" ", "").upper()


def check_sheet(path, book, index, name, layout, formulas, values):
    where = "%s[%s]" % (os.path.basename(path), name)
    sheet = book.sheet_by_index(index)
    cells = texts(sheet)
    detail = layout.get("detail")

    for ref, want in layout.get("cells", {}).items():
        got = cells.get(ref, "")
        if got != want:
            fail(where, "%s is %r, expected %r" % (ref, got, want))
    for ref in layout.get("empty", []):
        if ref in cells:
            fail(where, "%s should be empty, holds %r" % (ref, cells[ref]))
    for ref in layout.get("nonempty", []):
        if ref not in cells:
            fail(where, "%s should hold a text" % ref)
    all_values = set(v for v in cells.values() if isinstance(v, str))
    for text in layout.get("present", []):
        if text not in all_values:
            fail(where, "no cell holds %r" % text)
    joined = "\n".join(all_values)
    for text in layout.get("contains", []):
        if text not in joined:
            fail(where, "no cell contains %r" % text)
    for text in layout.get("absent", []):
        if text in joined:
            fail(where, "%r should not appear" % text)
    for text, r in layout.get("labels", {}).items():
        if not any(v == text and int(re.sub(r"[A-Z]", "", ref)) == r
                   for ref, v in cells.items()):
            fail(where, "row %d has no %r" % (r, text))
    if "last_row" in layout and sheet.nrows > layout["last_row"]:
        fail(where, "holds rows below %d" % layout["last_row"])

    # The fillers find the detail row by its one "#DBF" marker.
    dbf = [ref for ref, v in cells.items()
           if isinstance(v, str) and v.strip().upper() == "#DBF"]
    if detail is None:
        if dbf:
            fail(where, "written cell by cell, must carry no #DBF (found %s)" % dbf)
    elif detail and (len(dbf) != 1 or parse_ref(dbf[0])[0] + 1 != detail):
        fail(where, "#DBF cells %s, expected one on row %d" % (dbf, detail))

    # Dates arrive as day numbers: only a date format shows them as dates.
    date_refs = [ref for ref, v in cells.items()
                 if isinstance(v, str)
                 and ((v.upper() in DATE_FIELDS and parse_ref(ref)[0] + 1 == detail)
                      or v in layout.get("date_cells", []))]
    for r, cols in layout.get("date_cols", {}).items():
        date_refs += ["%s%d" % (c, r) for c in cols]
    for ref in date_refs:
        r, c = parse_ref(ref)
        if not is_date_format(book, sheet, r, c):
            fail(where, "%s needs a date format" % ref)

    sheet_formulas = formulas.get(index, {})
    for ref, want in layout.get("formulas", {}).items():
        got = sheet_formulas.get(ref)
        if got is None:
            fail(where, "%s holds no formula, expected %s" % (ref, want))
        elif norm(got) != norm(want):
            fail(where, "%s is =%s, expected =%s" % (ref, got, want))

    # A total must start at the heading row just above the detail row: copies inserted at
    # the detail row then fall inside it, and deleting the unfilled detail row leaves a
    # one-row range over the heading instead of a broken reference.
    if detail:
        for ref, text in sheet_formulas.items():
            r, _ = parse_ref(ref)
            if r + 1 <= detail:
                continue
            for m in re.finditer(r"SUM\(\$?([A-Z]+)\$?(\d+):\$?([A-Z]+)\$?(\d+)\)", text):
                first, last = int(m.group(2)), int(m.group(4))
                if (first, last) != (detail - 1, detail):
                    fail(where, "%s =%s should sum rows %d:%d" % (ref, text, detail - 1,
                                                                 detail))

    # Recalculated by another program: no formula may be unknown or point nowhere, and
    # totals over the unfilled template come to zero.
    sheet_values = values.get(index, {})
    for ref, v in sheet_values.items():
        if v.startswith("#NAME") or v.startswith("#REF"):
            fail(where, "%s evaluates to %s" % (ref, v))
    for ref in layout.get("zero_totals", []):
        v = sheet_values.get(ref, "")
        try:
            ok = float(v) == 0
        except ValueError:
            ok = False
        if not ok:
            fail(where, "%s evaluates to %r, expected 0" % (ref, v))


def check_grouped_amounts(path, book):
    """Amounts and areas are read with thousands separators: no cell shows a number with
    decimals through a format without them ("0.00")."""
    for index in range(book.nsheets):
        sheet = book.sheet_by_index(index)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                code = book.format_map[xf.format_key].format_str
                if re.fullmatch(r"0\.0+", code):
                    fail(os.path.basename(path), "%s!%s shows %r without thousands separators"
                         % (sheet.name, cell_ref(r, c), code))
                    return


def check_print_titles(path, book, titles):
    for sheet_name, (first, last) in titles.items():
        index = book.sheet_names().index(sheet_name)
        found = False
        for n in book.name_obj_list:
            if n.builtin and n.name == "Print_Titles" and n.scope == index:
                for ref in n.result.value:
                    _, _, r1, r2, _, _ = ref.coords
                    found = (r1 + 1, r2) == (first, last)
        if not found:
            fail(os.path.basename(path), "rows %d-%d of %s should repeat on every page"
                 % (first, last, sheet_name))


def main():
    folder = sys.argv[1]
    present = sorted(f for f in os.listdir(folder) if f.lower().endswith(".xls"))
    if present != sorted(EXPECTED):
        fail(folder, "templates %s, expected %s" % (present, sorted(EXPECTED)))
    with tempfile.TemporaryDirectory() as workdir:
        for file_name, layout in sorted(EXPECTED.items()):
            path = os.path.join(folder, file_name)
            if not os.path.exists(path):
                continue
            try:
                book = xlrd.open_workbook(path, formatting_info=True)
            except Exception as e:  # noqa: BLE001 - any reader error is the finding
                fail(file_name, "xlrd cannot open it: %s" % e)
                continue
            if book.sheet_names() != layout["sheets"]:
                fail(file_name, "sheets %s, expected %s" % (book.sheet_names(),
                                                           layout["sheets"]))
                continue
            formulas = xlsx_formulas(path, workdir)
            values = recalculated(path, workdir)
            for index, name in enumerate(layout["sheets"]):
                check_sheet(path, book, index, name, layout.get(name, {}), formulas, values)
            check_print_titles(path, book, layout.get("print_titles", {}))
            check_grouped_amounts(path, book)
    for f in failures:
        print("FAIL", f)
    print("%d templates checked, %d failures" % (len(EXPECTED), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
