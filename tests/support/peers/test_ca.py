#!/usr/bin/env python3
"""Makes the tests' certificates with the openssl command, into a folder:

    python3 test_ca.py FOLDER

ca.pem                          a test CA (EC P-256)
localhost.pem, localhost.key    a server certificate it signed, for DNS:localhost and IP:127.0.0.1
other-ca.pem                    a second CA, which no test trusts
other-localhost.pem, .key       the same names, signed by the second CA
elsewhere.pem, elsewhere.key    a server certificate the test CA signed for DNS:elsewhere.invalid only

Files already there are kept. Prints nothing; fails with the openssl error.
"""

import os
import subprocess
import sys


def run(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_ca(name, folder):
    if os.path.exists(os.path.join(folder, name + ".pem")):
        return
    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", name + ".key", "-out", name + ".pem", "-days", "30", "-subj", "/CN=Lark " + name,
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
        cwd=folder)


def make_server(name, ca, folder, names="DNS:localhost,IP:127.0.0.1"):
    if os.path.exists(os.path.join(folder, name + ".pem")):
        return
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=localhost", cwd=folder)
    with open(os.path.join(folder, name + ".ext"), "w") as f:
        f.write("subjectAltName=" + names + "\nextendedKeyUsage=serverAuth\n"
                "basicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
        "-out", name + ".pem", "-days", "30", "-extfile", name + ".ext", cwd=folder)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make_ca("ca", folder)
    make_server("localhost", "ca", folder)
    make_ca("other-ca", folder)
    make_server("other-localhost", "other-ca", folder)
    make_server("elsewhere", "ca", folder, "DNS:elsewhere.invalid")


if __name__ == "__main__":
    main()
