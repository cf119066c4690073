#!/usr/bin/env python3
"""Writes a zip archive from a JSON list of entries, in order:

    python3 make_zip.py ENTRIES.json OUT.zip

Each entry: {"name": "img/a.png",          stored exactly as given ("../x", "/x" and the like too)
             "text": "..." | "hex": "00ff" | "size": n (n bytes of "x"),
             "symlink": "target",           a symbolic-link entry pointing at the target
             "deflate": false}              stored instead of deflated
A name ending in "/" is a folder entry.
"""

import json
import stat
import sys
import zipfile


def main():
    with open(sys.argv[1]) as f:
        entries = json.load(f)
    with zipfile.ZipFile(sys.argv[2], "w") as archive:
        for entry in entries:
            info = zipfile.ZipInfo(entry["name"], date_time=(2020, 1, 1, 0, 0, 0))
            info.create_system = 3
            if "symlink" in entry:
                data = entry["symlink"].encode()
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
            elif entry["name"].endswith("/"):
                data = b""
                info.external_attr = ((stat.S_IFDIR | 0o755) << 16) | 0x10
            else:
                if "hex" in entry:
                    data = bytes.fromhex(entry["hex"])
                elif "size" in entry:
                    data = b"x" * entry["size"]
                else:
                    data = entry.get("text", "").encode()
                info.external_attr = (stat.S_IFREG | 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED if entry.get("deflate", True) else zipfile.ZIP_STORED
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
