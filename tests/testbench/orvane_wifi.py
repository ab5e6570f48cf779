"""Wi-Fi helpers of the tests: an independent reader and writer of the encrypted Wi-Fi archive,
written from the format's description alone, an independent reading of a WLAN profile's
fields, and the profiles a fake netsh.exe exports.

Archive: "ORVWIFI1", 16-byte salt, 16-byte IV, AES-256-CBC with PKCS#7, then the HMAC-SHA-256
of all that precedes it. Keys: PBKDF2-HMAC-SHA-256 of the password's UTF-8 bytes and the salt,
150,000 iterations, 64 bytes (AES key, then MAC key). hashlib and hmac from Python, AES from
Debian's python3-cryptography."""

import hashlib
import hmac
import io
import os
import xml.etree.ElementTree as ElementTree
import zipfile

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

MAGIC = b"ORVWIFI1"
ITERATIONS = 150_000


def derive(password: str, salt: bytes) -> tuple[bytes, bytes]:
    keys = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, ITERATIONS, 64)
    return keys[:32], keys[32:]


def seal(plain: bytes, password: str) -> bytes:
    salt, iv = os.urandom(16), os.urandom(16)
    aes_key, mac_key = derive(password, salt)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(aes_key), modes.CBC(iv)).encryptor()
    body = MAGIC + salt + iv + encryptor.update(padded) + encryptor.finalize()
    return body + hmac.new(mac_key, body, hashlib.sha256).digest()


def open_archive(archive: bytes, password: str) -> bytes:
    assert len(archive) > 72 and archive[:8] == MAGIC, "not an archive"
    assert (len(archive) - 72) % 16 == 0, "ciphertext not whole blocks"
    salt, iv = archive[8:24], archive[24:40]
    aes_key, mac_key = derive(password, salt)
    body, tag = archive[:-32], archive[-32:]
    assert hmac.compare_digest(hmac.new(mac_key, body, hashlib.sha256).digest(), tag), "tag"
    decryptor = Cipher(algorithms.AES(aes_key), modes.CBC(iv)).decryptor()
    padded = decryptor.update(body[40:]) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(padded) + unpadder.finalize()


def zip_entries(data: bytes) -> dict:
    """The entries of a ZIP archive in their order, by name, with their bytes (Python's zipfile)."""
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        assert archive.testzip() is None
        return {name: archive.read(name) for name in archive.namelist()}


NO_SECURITY = "Non indique"


def local_name(tag: str) -> str:
    """An element's name without its namespace ("{uri}name" as ElementTree writes it)."""
    return tag.rsplit("}", 1)[-1]


def profile_fields(entry: str, data: bytes) -> dict | None:
    """What a profile document says, read by local names whatever the namespaces: the profile's
    name (the root's first child `name`, else the entry's file name without extension), its
    security (the first `authentication` inside an `authEncryption`, else NO_SECURITY) and its
    key (the first `keyMaterial` inside a `sharedKey`, else empty); None when the root is not a
    WLANProfile. Python's expat parser, which fetches no external entity; a document that is
    not well-formed raises ElementTree.ParseError."""
    root = ElementTree.fromstring(data)
    if local_name(root.tag).lower() != "wlanprofile":
        return None
    parents = {child: parent for parent in root.iter() for child in parent}

    def first(name: str, parent: str) -> str | None:
        for element in root.iter():
            if local_name(element.tag) == name and element in parents and \
                    local_name(parents[element].tag) == parent:
                return "".join(element.itertext())
        return None

    names = [child for child in root if local_name(child.tag) == "name"]
    stem = entry.rsplit("/", 1)[-1].rsplit("\\", 1)[-1]
    stem = stem.rsplit(".", 1)[0] if "." in stem else stem
    security = first("authentication", "authEncryption")
    return {"file": entry, "name": "".join(names[0].itertext()) if names else stem,
            "security": NO_SECURITY if security is None else security,
            "key": first("keyMaterial", "sharedKey") or ""}


def profile_xml(name: str, authentication: str, encryption: str, key: str | None, enterprise: bool = False) -> str:
    """A WLAN profile as netsh.exe exports it with key=clear."""
    shared = (f"<sharedKey><keyType>passPhrase</keyType><protected>false</protected>"
              f"<keyMaterial>{key}</keyMaterial></sharedKey>") if key is not None else ""
    onex = "<OneX xmlns=\"http://www.microsoft.com/networking/OneX/v1\"><EAPConfig/></OneX>" if enterprise else ""
    escaped = name.replace("&", "&amp;").replace("'", "&apos;")
    return (f"<?xml version=\"1.0\"?>\r\n<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
            f"<name>{escaped}</name><SSIDConfig><SSID><name>{escaped}</name></SSID></SSIDConfig>"
            f"<connectionType>ESS</connectionType><connectionMode>auto</connectionMode>"
            f"<MSM><security><authEncryption><authentication>{authentication}</authentication>"
            f"<encryption>{encryption}</encryption><useOneX>{'true' if enterprise else 'false'}</useOneX>"
            f"</authEncryption>{shared}{onex}</security></MSM></WLANProfile>\r\n")


# The five profiles of the fake PC: file name as netsh names it, profile name, security, key.
PROFILES = [
    ("Wi-Fi-Box_Maison.xml", "Box_Maison", "WPA2PSK", "AES", "cle-maison-2024"),
    ("Wi-Fi-Café de l'Été.xml", "Café de l'Été", "WPA3SAE", "AES", "Sésame ouvre-toi"),
    ("Wi-Fi-Gare_Libre.xml", "Gare_Libre", "open", "none", None),
    ("Wi-Fi-Entreprise.xml", "Entreprise", "WPA2", "AES", None),
    ("Wi-Fi-Hotel Paris.xml", "Hotel Paris", "WPA2PSK", "AES", "chambre 42 & co"),
]


def profile_files() -> dict:
    """File name -> UTF-8 bytes of the five profiles."""
    return {file: profile_xml(name, auth, enc, key, enterprise=name == "Entreprise").encode("utf-8")
            for file, name, auth, enc, key in PROFILES}


def netsh_scenario(fake_dir_windows: str, failing: str | None = None, export: dict | None = None) -> dict:
    """The fake netsh.exe: `wlan export profile folder=... key=clear` writes the five profiles into
    that folder (or does what `export` says); `wlan add profile filename=... user=all` copies the
    file it was given into {fake dir}\\imported, and fails for the file whose name holds `failing`."""
    files = [{"path": "{arg4.value}\\" + name, "text": data.decode("utf-8")} for name, data in profile_files().items()]
    rules = [{"match": "wlan export profile", **(export if export is not None else {"files": files,
              "stdout": "Les profils ont été enregistrés.\r\n", "encoding": "oem"})}]
    if failing:
        rules.append({"match": failing, "exit": 1, "encoding": "oem",
                      "stdout": "Le profil n'a pas été ajouté : paramètre incorrect.\r\n"})
    rules.append({"match": "wlan add profile", "copies": [{"from": "{arg4.value}", "into": fake_dir_windows + "\\imported"}],
                  "stdout": "Le profil {arg4.value} est ajouté.\r\n", "encoding": "oem"})
    return {"exit": 0, "rules": rules}
