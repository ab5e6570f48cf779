"""The report PDF writer's files read by independent readers: every file passes `qpdf --check`,
and `pdftotext` gives back the heading and the rows, cleaned, in order.

The expected text is cleaned here from the rule (form D, non-spacing marks removed, each UTF-16
unit outside printable ASCII shown as "?"), with Python's own Unicode tables."""

import html
import json
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import unittest
from pathlib import Path

from orvane_bench import Bench

bench = Bench()
WRITER = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("ORVANE_REPORT_PDF_WRITER", "")


def shown(row: str) -> str:
    text = "".join(c for c in unicodedata.normalize("NFD", row) if unicodedata.category(c) != "Mn")
    return "".join(c if 0x20 <= ord(c) <= 0x7E else "?" * (2 if ord(c) > 0xFFFF else 1) for c in text)


CASES = {
    "heading_only": [],
    "special_rows": [
        "Destination : D:\\Sauvegarde Tools Orvane\\PC-ATELIER",
        "Parenthèses (ouvertes (deux fois) et ) fermée",
        "Bilan de séquence : Terminé avec erreurs",
        "Échecs signalés : 2",
        "Pilotes — 1\u00a0234 fichiers… l\u2019outil",
        "Emoji \U0001F600 et tab\tulation",
        "œuvre æ straße",
        "",
        "Après une ligne vide",
    ],
    "forty_lines": [f"Ligne {i} : élément n° {i} (état)" for i in range(1, 38)],
}


WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">(.*?)</word>')


def placed_lines(pdf: Path) -> dict:
    """pdftotext's words grouped by their top edge: {top: (left edge of the first word, text)}."""
    out = subprocess.run(["pdftotext", "-bbox", str(pdf), "-"], capture_output=True, text=True, check=True).stdout
    rows = {}
    for x, y, _, word in WORD.findall(out):
        rows.setdefault(round(float(y), 2), []).append((float(x), html.unescape(word)))
    return {y: (min(words)[0], " ".join(w for _, w in sorted(words))) for y, words in sorted(rows.items())}


class ReportPdfReaders(unittest.TestCase):
    def write(self, folder: Path, name: str, rows: list[str]) -> Path:
        rows_file = folder / f"{name}.json"
        rows_file.write_text(json.dumps(rows), encoding="utf-8")
        pdf = folder / f"{name}.pdf"
        result = bench.run(WRITER, Bench.windows_path(pdf), Bench.windows_path(rows_file))
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return pdf

    def test_files_pass_qpdf_and_give_back_their_lines(self):
        computer = bench.run_capture("cmd.exe", "/c", "echo %COMPUTERNAME%").strip()
        with tempfile.TemporaryDirectory() as work:
            for name, rows in CASES.items():
                with self.subTest(name):
                    pdf = self.write(Path(work), name, rows)
                    data = pdf.read_bytes()
                    self.assertTrue(all(b == 0x0A or 0x20 <= b <= 0x7E for b in data), "pure ASCII")
                    check = subprocess.run(["qpdf", "--check", str(pdf)], capture_output=True, text=True)
                    self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                    self.assertIn("No syntax or stream encoding errors found", check.stdout)
                    self.assertNotIn("WARNING", check.stdout + check.stderr)
                    pages = subprocess.run(["qpdf", "--show-npages", str(pdf)], capture_output=True, text=True)
                    self.assertEqual(pages.stdout.strip(), "1")

                    # The text, in reading order, without the blank lines.
                    text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True,
                                          check=True).stdout
                    lines = [line for line in text.replace("\f", "").split("\n") if line.strip()]
                    self.assertEqual(lines[0], "ORVANE - BILAN & SAUVEGARDES")
                    self.assertRegex(lines[1], r"^Date : \d{4}-\d\d-\d\d \d\d:\d\d$")
                    self.assertEqual(lines[2], "Ordinateur : " + shown(computer))
                    expected = [shown(row) for row in rows]
                    self.assertEqual(lines[3:], [row for row in expected if row.strip()])

                    # Where each line lies: all at x = 50, each 20 points below the one before
                    # (an empty row leaves its place empty).
                    placed = placed_lines(pdf)
                    top = next(iter(placed))
                    page = ["ORVANE - BILAN & SAUVEGARDES", lines[1], lines[2]] + expected
                    want = {round(top + 20 * k, 2): line for k, line in enumerate(page) if line.strip()}
                    self.assertEqual({y: line for y, (_, line) in placed.items()}, want)
                    for y, (left, line) in placed.items():
                        self.assertAlmostEqual(left, 50, places=2, msg=line)

    def test_wide_rows_keep_every_word_within_the_page(self):
        """A row wider than the text area goes on over lines indented by 20 points; a report of
        more than forty lines gains pages. Nothing lies right of x = 545 (50 points before the
        edge, by the reader's own Helvetica widths), and every character is shown, in order."""
        long_words = " ".join(f"mot{i}-WWW(échec)" for i in range(20))  # about 300 characters
        one_word = "C:\\" + "Dossier" * 43  # 304 characters, no blank
        rows = [long_words, one_word] + [f"Ligne {i}" for i in range(1, 45)]
        with tempfile.TemporaryDirectory() as work:
            pdf = self.write(Path(work), "wide", rows)
            check = subprocess.run(["qpdf", "--check", str(pdf)], capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
            pages = subprocess.run(["qpdf", "--show-npages", str(pdf)], capture_output=True, text=True)
            self.assertEqual(pages.stdout.strip(), "2")

            out = subprocess.run(["pdftotext", "-bbox", str(pdf), "-"], capture_output=True, text=True,
                                 check=True).stdout
            words = [(float(left), float(right), html.unescape(word)) for left, _, right, word in WORD.findall(out)]
            self.assertTrue(words)
            for left, right, word in words:
                self.assertGreaterEqual(left, 50 - 0.5, word)
                self.assertLessEqual(right, 545 + 0.5, word)
            shown_text = "".join(word for _, _, word in words)
            expected = "".join(shown(row).replace(" ", "") for row in rows)
            self.assertTrue(shown_text.endswith(expected), shown_text[-400:])

            # The wide rows' continued lines start 20 points in; the second page holds short rows.
            lefts = []
            for page in out.split("<page ")[1:]:
                starts = {}
                for left, top, _, _ in WORD.findall(page):
                    starts[top] = min(starts.get(top, 999.0), float(left))
                lefts.append(sorted({round(left) for left in starts.values()}))
            self.assertEqual(lefts, [[50, 70], [50]])


if __name__ == "__main__":
    unittest.main(verbosity=2)
