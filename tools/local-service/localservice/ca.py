"""The service's own certificate authority, made at first start and kept in the state folder.

Zarn trusts it only through its extra-CA setting; nothing in the system store changes."""
import os
import subprocess


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def ensure_ca(folder):
    """Returns (certificate, key) of the CA in `folder`, making it when it is not there."""
    os.makedirs(folder, exist_ok=True)
    cert = os.path.join(folder, "ca.pem")
    key = os.path.join(folder, "ca.key")
    if not (os.path.exists(cert) and os.path.exists(key)):
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
                 "-subj", "/CN=Zarn local service CA", "-keyout", key, "-out", cert,
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        os.chmod(key, 0o600)
    return cert, key


def issue_server_cert(folder, ca_cert, ca_key, dns_names, ip_addresses):
    """A server certificate (chain file with the CA behind the leaf) and its key."""
    key = os.path.join(folder, "server.key")
    csr = os.path.join(folder, "server.csr")
    leaf = os.path.join(folder, "server-leaf.pem")
    chain = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    alt = [f"DNS:{name}" for name in dns_names] + [f"IP:{ip}" for ip in ip_addresses]
    with open(ext, "w", encoding="ascii") as out:
        out.write("basicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  f"subjectAltName={','.join(alt)}\n")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={dns_names[0]}",
             "-keyout", key, "-out", csr)
    _openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
             "-days", "825", "-extfile", ext, "-out", leaf)
    os.chmod(key, 0o600)
    with open(chain, "w", encoding="ascii") as out:
        for part in (leaf, ca_cert):
            with open(part, encoding="ascii") as src:
                out.write(src.read())
    return chain, key
