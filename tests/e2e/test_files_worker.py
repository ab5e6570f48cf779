"""The files copy worker run for real: OrvaneToolbox.exe -Action FilesBackup / FilesRestore under
Wine, the backup drive E: mapped to a folder of the test, the user's personal folders redirected
to folders of the test through the shell's User Shell Folders values.

What Wine offers for links (checked): CreateSymbolicLinkW reports success and makes nothing,
a junction (FSCTL_SET_REPARSE_POINT) fails with ERROR_NOT_SUPPORTED; a Unix symbolic link to a
folder is listed as a folder with a reparse point, a Unix symbolic link to a file as a plain file.

ORVANE_SLOW_TESTS=1 adds the copy of a file larger than 4 GiB."""

import hashlib
import os
import random
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

from orvane_bench import Bench, wait_until
from orvane_files import (FOLDERS, SHELL_FOLDERS, TEMPORARY_NAME, FilesWorker, UserFolders, sha256, temporary_files,
                          tree_digests, tree_files)

bench = Bench()

ROOT = r"E:\Sauvegarde Tools Orvane"
PC = ROOT + r"\PC de Zoé"
TICK_NS = 100
BASE_NS = 1_700_000_000_123_456_700  # a last-write time on a whole tick


def set_time(path: Path, ns: int) -> None:
    os.utime(path, ns=(ns, ns))


def write(path: Path, content: bytes, ns: int | None = None) -> Path:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content)
    if ns is not None:
        set_time(path, ns)
    return path


class WorkerCase(unittest.TestCase):
    """E: mapped once per class, the user folders redirected once per class; each test starts
    from empty folders."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="orvane-files-")
        cls.work = Path(cls.tmp.name)
        cls.drive = cls.work / "e"
        bench.map_drive("E", cls.drive)
        cls.folders = UserFolders(bench, cls.work / "utilisateur").__enter__()
        cls.worker = FilesWorker(bench, cls.work / "echanges")

    @classmethod
    def tearDownClass(cls):
        cls.folders.__exit__(None, None, None)
        bench.unmap_backup_drives()
        cls.tmp.cleanup()

    def setUp(self):
        for path in list(self.folders.paths.values()) + [self.drive]:
            shutil.rmtree(path, ignore_errors=True)
            path.mkdir(parents=True)
        self.pc = self.drive / "Sauvegarde Tools Orvane" / "PC de Zoé"

    def user(self, key: str) -> Path:
        return self.folders.paths[key]

    def saved(self, key: str) -> Path:
        return self.pc / FOLDERS[key][1]

    def receipts(self) -> dict:
        folder = self.pc / ".Orvane-Controles"
        from orvane_files import read_json
        return {p.stem: read_json(p) for p in folder.glob("*.json")} if folder.exists() else {}

    def assertSucceeded(self, run, copied=None, skipped=None):
        self.assertIsNotNone(run.record, run.stderr)
        self.assertEqual((run.code, run.record["Success"]), (0, True), run.record["Message"] + "\n" + run.log)
        if copied is not None:
            self.assertEqual(run.record["Count"], copied)
        if skipped is not None:
            self.assertEqual(run.record["Skipped"], skipped)


class Decisions(WorkerCase):
    def test_skip_and_copy_to_the_tick(self):
        docs = self.user("Documents")
        a = write(docs / "lettre.txt", b"Madame, Monsieur", BASE_NS)
        b = write(docs / "Été" / "photo.jpg", os.urandom(300_000), BASE_NS + 7 * TICK_NS)
        write(docs / "Été" / "日本" / "😀.txt", b"emoji", BASE_NS + 9 * TICK_NS)

        run = self.worker.run("filesbackup", PC, "Documents")  # the mode in lower case runs too
        self.assertSucceeded(run, copied=3, skipped=0)
        self.assertEqual(run.record["Action"], "FilesBackup")
        self.assertEqual(run.record["Message"], "3 fichier(s) copiés (0 Go), 0 déjà présents, 0 erreur(s).")
        copy_a = self.saved("Documents") / "lettre.txt"
        self.assertEqual(copy_a.stat().st_mtime_ns, BASE_NS, "the copy carries the time to the tick")
        inode = copy_a.stat().st_ino

        run = self.worker.run("FilesBackup", PC, "Documents")
        self.assertSucceeded(run, copied=0, skipped=3)
        self.assertEqual(copy_a.stat().st_ino, inode, "an unchanged file is not rewritten")

        for shift in (+1, -1):  # one tick later, then one tick earlier than the copy
            set_time(a, BASE_NS + shift * TICK_NS)
            run = self.worker.run("FilesBackup", PC, "Documents")
            self.assertSucceeded(run, copied=1, skipped=2)
            self.assertEqual(copy_a.stat().st_mtime_ns, BASE_NS + shift * TICK_NS)

        write(b, os.urandom(300_001), BASE_NS + 7 * TICK_NS)  # one byte more, same time
        run = self.worker.run("FilesBackup", PC, "Documents")
        self.assertSucceeded(run, copied=1, skipped=2)
        self.assertEqual(sha256(self.saved("Documents") / "Été" / "photo.jpg"), sha256(b))

    def test_restore_without_and_with_overwrite(self):
        saved, docs = self.saved("Documents"), self.user("Documents")
        write(saved / "différent.txt", b"de la sauvegarde", BASE_NS)
        write(saved / "identique.txt", b"pareil", BASE_NS)
        write(saved / "Nouveau" / "n.txt", b"nouveau", BASE_NS)
        write(docs / "différent.txt", b"de l'utilisateur", BASE_NS + 50 * TICK_NS)
        identical = write(docs / "identique.txt", b"pareil", BASE_NS)
        inode = identical.stat().st_ino

        run = self.worker.run("FilesRestore", PC, "Documents")
        self.assertSucceeded(run, copied=1, skipped=2)
        self.assertEqual((docs / "différent.txt").read_bytes(), b"de l'utilisateur")
        self.assertEqual((docs / "Nouveau" / "n.txt").read_bytes(), b"nouveau")
        self.assertEqual(self.receipts(), {}, "a restore writes no receipt")
        self.assertTrue(run.log.startswith("ORVANE V16 - RESTAURATION\r\n"), run.log)

        run = self.worker.run("FilesRestore", PC, "Documents", overwrite=True)
        self.assertSucceeded(run, copied=3, skipped=0)
        self.assertEqual((docs / "différent.txt").read_bytes(), b"de la sauvegarde")
        self.assertEqual((docs / "différent.txt").stat().st_mtime_ns, BASE_NS)
        self.assertNotEqual(identical.stat().st_ino, inode, "even an identical file is replaced")
        self.assertIn("Remplacer les fichiers existants : True", run.log)

    def test_nested_folders_refused(self):
        write(self.user("Documents") / "a.txt", b"a")
        inside = self.saved("Bureau") / "Ordinateur"
        write(inside / "b.txt", b"b")
        bench.reg_add(SHELL_FOLDERS, "Desktop", "REG_EXPAND_SZ", PC + r"\Bureau\Ordinateur")
        try:
            run = self.worker.run("FilesBackup", PC, "Documents,Bureau")
        finally:
            bench.reg_add(SHELL_FOLDERS, "Desktop", "REG_EXPAND_SZ", Bench.windows_path(self.user("Bureau")))
        self.assertEqual(run.code, 1)
        self.assertEqual(run.record["Message"], "Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.")
        self.assertFalse(self.saved("Documents").exists(), "nothing was copied")
        self.assertEqual(run.log, "ERREUR : Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.\r\n")

    def test_target_outside_the_roots_refused_before_anything_is_created(self):
        write(self.user("Documents") / "a.txt", b"a")
        for target in (r"E:\Autres\PC", ROOT + r"\..\Autres\PC", r"E:\Sauvegarde Tools Orvane2\PC"):
            run = self.worker.run("FilesBackup", target, "Documents")
            self.assertEqual((run.code, run.record["Message"]),
                             (1, "Le dossier PC doit se trouver dans un répertoire Orvane autorisé."), target)
        self.assertEqual(sorted(p.name for p in self.drive.iterdir() if p.name != ".windows-serial"), [])
        run = self.worker.run("FilesBackup", ROOT, "Documents")  # the root itself passes
        self.assertSucceeded(run, copied=1)
        self.assertTrue((self.drive / "Sauvegarde Tools Orvane" / "Mes documents" / "a.txt").exists())
        run = self.worker.run("FilesBackup", r"F:\Sauvegarde Tools Orvane\PC", "Documents")
        self.assertEqual(run.record["Message"], "Lecteur de sauvegarde indisponible.")

    def test_only_printers(self):
        """A selection of only Imprimantes: an empty queue, then the real printers step against a
        fake PrintBrm.exe; the step writes its own receipt, the worker writes no folder receipt."""
        self.addCleanup(bench.remove_fake, "PrintBrm.exe", "spool\\tools")
        bench.install_fake("PrintBrm.exe", {"stdout": "Opération réussie.\r\n",
                                            "files": [{"path": "{arg3}", "text": "export des imprimantes"}]},
                           folder="spool\\tools")
        run = self.worker.run("FilesBackup", PC, "Imprimantes")
        self.assertSucceeded(run, copied=0, skipped=0)
        self.assertEqual(run.record["Message"], "0 fichier(s) copiés (0 Go), 0 déjà présents, 0 erreur(s). "
                                                "Imprimantes : OK (archive vérifiée).")
        archive = self.pc / "Imprimantes" / "Configuration-Imprimantes.printerExport"
        self.assertEqual(archive.read_text(encoding="utf-8"), "export des imprimantes")
        self.assertEqual(sorted(self.receipts()), ["Imprimantes"])
        progress = self.worker.read_progress()
        self.assertEqual((progress["Phase"], progress["Done"], progress["Total"], progress["FileCount"]),
                         ("Terminé", 0, 0, 0))

        # The step's failure is one error of the run, logged, and the restore reports it the same way.
        bench.install_fake("PrintBrm.exe", {"exit": 1, "stdout": "Erreur."}, folder="spool\\tools")
        for action in ("FilesBackup", "FilesRestore"):
            run = self.worker.run(action, PC, "Imprimantes")
            self.assertEqual(run.code, 1, action)
            self.assertEqual(run.record["Message"], "0 fichier(s) copiés (0 Go), 0 déjà présents, 1 erreur(s). "
                                                    "Imprimantes : ÉCHEC (voir journal). "
                                                    "Consulte le journal : 1 avertissement(s).")
            self.assertRegex(run.log, r"\r\nERREUR : Imprimantes : [^\r\n]+\r\nFin : ")

    def test_empty_folders_succeed_unverified_even_with_verification(self):
        (self.user("Documents") / "Vide" / "Encore plus vide").mkdir(parents=True)
        run = self.worker.run("FilesBackup", PC, "Documents,Images", verify=True)
        self.assertSucceeded(run, copied=0, skipped=0)
        receipts = self.receipts()
        self.assertEqual(sorted(receipts), ["Documents", "Images"])
        for receipt in receipts.values():
            self.assertEqual((receipt["Success"], receipt["Verified"], receipt["Notice"]),
                             (True, False, "Copie terminée sans vérification SHA256."))
        self.assertFalse(self.saved("Documents").exists(), "empty folders are not reproduced")

    def test_folder_links_not_followed(self):
        """Wine lists a Unix link to a folder as a folder with a reparse point: never entered. It
        lists a Unix link to a file as a plain file, which is copied (Wine offers no file link)."""
        docs = self.user("Documents")
        outside = self.work / "ailleurs"
        write(outside / "secret.txt", b"hors du dossier")
        write(docs / "vrai.txt", b"vrai")
        (docs / "Lien vers ailleurs").symlink_to(outside, target_is_directory=True)
        (docs / "lien.txt").symlink_to(outside / "secret.txt")
        try:
            run = self.worker.run("FilesBackup", PC, "Documents")
        finally:
            (docs / "Lien vers ailleurs").unlink()
            (docs / "lien.txt").unlink()
        self.assertSucceeded(run, copied=2)
        self.assertEqual(sorted(tree_digests(self.saved("Documents"))), ["lien.txt", "vrai.txt"])
        self.assertEqual((self.saved("Documents") / "lien.txt").read_bytes(), b"hors du dossier")


class RealTrees(WorkerCase):
    def make_tree(self) -> Path:
        docs, images = self.user("Documents"), self.user("Images")
        write(docs / "Été à Noël" / "Lettre à Zoé — brouillon.txt", "Chère Zoé, à bientôt !".encode("utf-8"))
        write(docs / "日本語のフォルダー" / "ファイル名.txt", "こんにちは".encode("utf-8"))
        write(docs / "😀 Sourires" / "😀🎉.txt", b"emoji")
        write(docs / "Ελληνικά" / "αρχείο.txt", b"grec")
        for name in ("desktop.ini", "caché système.dat"):
            write(docs / name, name.encode("utf-8") * 3)
            windows = Bench.windows_path(docs / name)
            bench.run("attrib.exe", "+h", windows, check=True)
            bench.run("attrib.exe", "+s", windows, check=True)
        deep = docs
        while len(Bench.windows_path(deep)) < 330:
            deep = deep / "un dossier au nom assez long"
        write(deep / "fichier profond.txt", b"au fond")
        self.deep_file = deep / "fichier profond.txt"
        for size in (0, 1, 1 << 20, (1 << 20) + 1, 3 * (1 << 20) + 17):
            write(images / f"image-{size}.raw", os.urandom(size))
        return docs

    def test_real_tree_copied_and_verified_and_restored(self):
        docs = self.make_tree()
        self.assertGreater(len(Bench.windows_path(self.deep_file)), 300)
        listing = bench.run("attrib.exe", Bench.windows_path(docs / "desktop.ini")).stdout.decode("utf-8", "replace")
        self.assertRegex(listing, r"^A?S\s+H", "the source is hidden and system")

        # Another program holds a file open for writing while the worker copies it.
        held = docs / "journal en cours.log"
        write(held, b"ligne 1\r\n")
        ready, release = self.work / "ready", self.work / "release"
        holder = bench.popen(bench.artifact("orvane_hold_file"), Bench.windows_path(held), Bench.windows_path(ready),
                             Bench.windows_path(release))
        try:
            wait_until(ready.exists, 60, "the holder to open the file")
            run = self.worker.run("FilesBackup", PC, "Documents,Images", verify=True)
        finally:
            release.write_text("fin")
            holder.wait(timeout=60)

        sources = {**{f"Mes documents/{k}": v for k, v in tree_digests(docs).items()},
                   **{f"Mes images/{k}": v for k, v in tree_digests(self.user("Images")).items()}}
        self.assertSucceeded(run, copied=len(sources), skipped=0)
        copies = {k: v for k, v in tree_digests(self.pc).items() if not k.startswith(".Orvane-Controles/")}
        self.assertEqual(copies, sources)
        self.assertIn("Mes documents/journal en cours.log", copies)
        self.assertTrue((self.saved("Documents") / "journal en cours.log").read_bytes().endswith(
            "ligne écrite pendant la copie\r\n".encode("utf-8")))
        for key in ("Documents", "Images"):
            receipt = self.receipts()[key]
            self.assertEqual((receipt["Success"], receipt["Verified"], receipt["Notice"]),
                             (True, True, "Tous les fichiers examinés avec SHA256."))
        listing = bench.run("attrib.exe", Bench.windows_path(self.saved("Documents") / "desktop.ini")).stdout.decode("utf-8", "replace")
        self.assertNotRegex(listing.split("Z:")[0], r"[HS]", "the copy carries none of the source's attributes")

        # And back: the user's folder emptied, then restored from the backup.
        shutil.rmtree(docs)
        docs.mkdir()
        run = self.worker.run("FilesRestore", PC, "Documents")
        self.assertSucceeded(run, copied=len(tree_digests(self.saved("Documents"))), skipped=0)
        self.assertEqual(tree_digests(docs), tree_digests(self.saved("Documents")))

    @unittest.skipUnless(os.environ.get("ORVANE_SLOW_TESTS") == "1", "set ORVANE_SLOW_TESTS=1 (writes 4 GiB)")
    def test_file_larger_than_4_gib(self):
        big = self.user("Documents") / "disque virtuel.vhd"
        size = (4 << 30) + (1 << 20) + 123
        with open(big, "wb") as file:  # sparse, with marks across the 4 GiB boundary
            for offset in (0, (4 << 30) - 7, (4 << 30) + 4096, size - 50):
                file.seek(offset)
                file.write(f"marque à {offset}".encode("utf-8").ljust(50, b"."))
            file.truncate(size)
        run = self.worker.run("FilesBackup", PC, "Documents", verify=True, timeout=1800)
        self.assertSucceeded(run, copied=1)
        self.assertEqual(run.record["Message"], "1 fichier(s) copiés (4 Go), 0 déjà présents, 0 erreur(s).")
        copy = self.saved("Documents") / "disque virtuel.vhd"
        self.assertEqual(copy.stat().st_size, size)
        self.assertEqual(sha256(copy), sha256(big))
        self.assertTrue(self.receipts()["Documents"]["Verified"])
        run = self.worker.run("FilesBackup", PC, "Documents", timeout=600)
        self.assertSucceeded(run, copied=0, skipped=1)


class DataSafety(WorkerCase):
    """Kills at random moments, a stop through the stop file, a full destination. Temporary files
    that a killed worker could not delete are left in place by later runs (a run deletes only its
    own); they never bear a real name."""

    KILLS = 22

    def random_content(self, rng: random.Random, size: int) -> bytes:
        return rng.randbytes(size)

    def test_kills_never_leave_a_partial_or_corrupt_file(self):
        rng = random.Random(20261215)
        docs, saved = self.user("Documents"), self.saved("Documents")
        names = ([f"petits/{i // 50:02d}/note {i}.txt" for i in range(500)] +
                 [f"moyens/photo {i}.jpg" for i in range(120)] + [f"gros/vidéo {i}.mp4" for i in range(8)])

        def size_of(name):
            return (rng.randint(0, 40_000) if name.startswith("petits") else
                    rng.randint(100_000, 3_000_000) if name.startswith("moyens") else rng.randint(24, 48) << 20)

        source_now: dict[str, str] = {}  # the source's digest for the next run
        previous: dict[str, str] = {}    # the copy's digest before the run (absent: no copy)

        def put(name, older=False):
            content = self.random_content(rng, size_of(name))
            path = (saved if older else docs) / name
            write(path, content, BASE_NS - (10**12 if older else rng.randint(0, 10**9) * 100))
            (previous if older else source_now)[name] = hashlib.sha256(content).hexdigest()

        for name in names:
            put(name)
        for name in rng.sample(names, len(names) // 3):
            put(name, older=True)  # an older copy that the backup replaces

        cache: dict[tuple, str] = {}

        temporaries: set[str] = set()

        def check(after: str) -> None:
            """Each copy under its real name is absent (and was absent), the previous version, or
            identical to its source."""
            seen = set()
            for rel, path in tree_files(saved).items():
                if TEMPORARY_NAME.match(path.name):
                    temporaries.add(rel)
                    continue
                st = path.stat()
                key = (rel, st.st_ino, st.st_size, st.st_mtime_ns)
                if key not in cache:
                    cache[key] = sha256(path)
                self.assertIn(rel, source_now, f"{after}: unexpected file {rel}")
                self.assertIn(cache[key], {previous.get(rel), source_now[rel]}, f"{after}: {rel} is partial or corrupt")
                previous[rel] = cache[key]
                seen.add(rel)
            self.assertEqual(set(previous) - seen, set(), f"{after}: a copy disappeared")

        kills, completed, iteration = 0, 0, 0
        while kills < self.KILLS and iteration < 60:
            iteration += 1
            process = self.worker.start("FilesBackup", PC, "Documents")
            # A random moment of the copy: once a random share of the bytes is done (skipped
            # files count too), whatever the machine's speed.
            share = rng.uniform(0.02, 0.95)

            def reached_or_ended():
                progress = self.worker.read_progress()
                return process.poll() is not None or (
                    progress and progress["Phase"] == "Copie" and progress["Done"] >= share * progress["Total"] > 0)

            # A short interval: the moment is what the test is about, and a copy phase can be brief.
            wait_until(reached_or_ended, 300, f"{share:.0%} of the copy or the worker's end", interval=0.002)
            if process.poll() is None:
                os.kill(process.pid, signal.SIGKILL)
                process.wait(timeout=30)
                # The Wine server may still carry out a request the killed process sent just before
                # it died (the rename of a complete copy, on any of its lanes): a round trip through a
                # new process lets the server finish with the dead one before the tree is looked at.
                bench.run("cmd.exe", "/c", "rem")
                kills += 1
                check(f"kill {kills}")
            else:
                self.worker.outcome(process.wait(timeout=30))  # a run that ended by itself ended well
                completed += 1
                check(f"run {iteration}")
            # New versions of some files keep the next run busy; the older copy is then the previous version.
            for name in rng.sample(names, 60) + rng.sample(names[-8:], 2):
                put(name)
        self.assertGreaterEqual(kills, 20, f"only {kills} kills in {iteration} runs")

        leftovers = len(temporary_files(saved))
        run = self.worker.run("FilesBackup", PC, "Documents", verify=True)
        self.assertSucceeded(run)
        copies = {rel: digest for rel, digest in tree_digests(saved).items() if not TEMPORARY_NAME.match(Path(rel).name)}
        self.assertEqual(copies, tree_digests(docs), "the last run completes and verifies everything")
        self.assertTrue(self.receipts()["Documents"]["Verified"])
        self.assertEqual(len(temporary_files(saved)), leftovers, "later runs leave earlier temporary files alone")
        self.assertEqual(len(temporaries), leftovers)
        print(f"\n{kills} kills, {completed} runs ended before their kill; {leftovers} files were "
              f"caught half-written (up to one per lane and kill): their temporary files stay, no real name was touched")

    def test_stop_file_leaves_no_temporary_file(self):
        docs = self.user("Documents")
        for i in range(3):
            write(docs / "gros" / f"archive {i}.zip", os.urandom(96 << 20))
        for i in range(300):
            write(docs / "petits" / f"note {i}.txt", os.urandom(5000))
        process = self.worker.start("FilesBackup", PC, "Documents", verify=True)

        def copying():
            progress = self.worker.read_progress()
            return process.poll() is not None or (progress and progress["Phase"] == "Copie" and progress["Done"] > 0)

        wait_until(copying, 60, "the copy phase with bytes done", interval=0.005)
        self.assertIsNone(process.poll(), "the worker ended before the stop file could stop it")
        self.worker.stop.write_bytes(b"STOP")
        code = process.wait(timeout=120)
        run = self.worker.outcome(code)
        self.assertEqual(code, 1)
        self.assertEqual(run.record["Message"], "Opération annulée par l'utilisateur.")
        self.assertLess(run.record["Count"], 303)
        self.assertTrue(run.log.endswith("ERREUR : Opération annulée par l'utilisateur.\r\n"), run.log[-300:])
        self.assertEqual(temporary_files(self.pc), [])
        self.assertEqual(self.receipts(), {}, "no receipt after a stop")
        for rel, digest in tree_digests(self.saved("Documents")).items():
            self.assertEqual(digest, sha256(docs / rel), rel)

        # A stop already requested ends the run during the analysis: nothing is copied.
        shutil.rmtree(self.pc)
        self.worker.clear()
        self.worker.stop.write_bytes(b"STOP")
        result = bench.run(bench.artifact("OrvaneToolbox"), *self.worker.arguments("FilesBackup", PC, "Documents"))
        run = self.worker.outcome(result.returncode, result.stderr)
        self.assertEqual((run.code, run.record["Message"]), (1, "Opération annulée par l'utilisateur."))
        self.assertEqual(tree_files(self.pc), {})

    def test_full_destination(self):
        """A small tmpfs mapped as F:; skipped where mounting is not allowed."""
        disk = self.work / "petit-disque"
        disk.mkdir(exist_ok=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=24m", "tmpfs", str(disk)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a small file system here: {mounted.stderr.strip()}")
        try:
            bench.map_drive("F", disk)
            target = r"F:\Sauvegarde Tools Orvane\PC"
            saved = disk / "Sauvegarde Tools Orvane" / "PC" / "Mes documents"
            docs = self.user("Documents")
            allowed = {}
            for i in range(4):  # previous versions already on the drive, 2 MiB each
                old, new = os.urandom(2 << 20), os.urandom(2 << 20)
                write(saved / f"rapport {i}.doc", old, BASE_NS - 10**12)
                write(docs / f"rapport {i}.doc", new, BASE_NS)
                allowed[f"rapport {i}.doc"] = {hashlib.sha256(old).hexdigest(), hashlib.sha256(new).hexdigest()}
            for i in range(10):
                content = os.urandom(3 << 20)
                write(docs / f"nouveau {i}.bin", content, BASE_NS)
                allowed[f"nouveau {i}.bin"] = {hashlib.sha256(content).hexdigest()}
            run = self.worker.run("FilesBackup", target, "Documents", verify=True)
            self.assertEqual(run.code, 1, run.record)
            self.assertGreater(run.record["Count"], 0, "what fits is copied")
            self.assertRegex(run.record["Message"], r"^\d+ fichier\(s\) copiés \(0\.0\d Go\), 0 déjà présents, "
                                                    r"[1-9]\d* erreur\(s\)\. Consulte le journal : \d+ avertissement\(s\)\.$")
            self.assertIn("\r\nERREUR : ", run.log)
            for rel, path in tree_files(saved).items():
                self.assertFalse(TEMPORARY_NAME.match(path.name), f"temporary file left: {rel}")
                self.assertIn(sha256(path), allowed[rel], f"{rel} damaged")
            for i in range(4):
                self.assertTrue((saved / f"rapport {i}.doc").exists(), "a file already there is never lost")
            print(f"\nfull drive: {run.record['Message']}")
        finally:
            bench.unmap_drive("F")
            subprocess.run(["umount", str(disk)], check=False)


if __name__ == "__main__":
    unittest.main()
