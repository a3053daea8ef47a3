#!/usr/bin/env python3
"""The bus's operator side: makes the operator, the system account and one centre's account, each
an ed25519 key in the nkey text form, and the JWTs the servers preload (resolver MEMORY).

    bus-keys.py DIR

writes into DIR (0700; every secret 0600):
  accounts.conf        included by each node's configuration: operator, system account, resolver
  operator.jwt         the operator's JWT
  centre-account.key   what the centre holds: line 1 the account's public key, line 2 the seed of
                       the account's signing key (the centre mints its users' JWTs with it)
  keys/*.nk            the operator's and the accounts' own seeds (kept by whoever runs the bus)

Signatures are made by openssl (ed25519); the nkey and JWT forms are written here from their
public description: base32 (RFC 4648, no padding) of a prefix byte, the 32-byte key and a CRC-16
(XMODEM, little-endian); a JWT is base64url(header).base64url(claims).base64url(signature).
"""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time

PREFIX_SEED = 18 << 3
PREFIX_OPERATOR = 14 << 3
PREFIX_ACCOUNT = 0
PREFIX_USER = 20 << 3


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def b32(data):
    return base64.b32encode(data).decode().rstrip("=")


def encode(prefix_bytes, key):
    body = bytes(prefix_bytes) + key
    return b32(body + crc16(body).to_bytes(2, "little"))


def b64url(data):
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


# A PKCS#8 wrapper for a raw ed25519 seed, so openssl can sign with it.
PKCS8_ED25519 = bytes.fromhex("302e020100300506032b657004220420")


class Key:
    def __init__(self, prefix):
        self.prefix = prefix
        self.seed = os.urandom(32)
        self.der = PKCS8_ED25519 + self.seed
        pub = self._openssl(["pkey", "-inform", "DER", "-pubout", "-outform", "DER"], None)
        self.public_raw = pub[-32:]

    def _openssl(self, args, data):
        with tempfile.TemporaryDirectory() as tmp:
            key_file = os.path.join(tmp, "key.der")
            fd = os.open(key_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
            with os.fdopen(fd, "wb") as f:
                f.write(self.der)
            if data is None:
                return subprocess.run(["openssl"] + args + ["-in", key_file], check=True,
                                      capture_output=True).stdout
            in_file = os.path.join(tmp, "in")
            with open(in_file, "wb") as f:
                f.write(data)
            return subprocess.run(["openssl"] + args + ["-inkey", key_file, "-keyform", "DER",
                                                        "-in", in_file], check=True,
                                  capture_output=True).stdout

    def public(self):
        return encode([self.prefix], self.public_raw)

    def seed_text(self):
        return encode([PREFIX_SEED | (self.prefix >> 5), (self.prefix & 31) << 3], self.seed)

    def sign(self, data):
        return self._openssl(["pkeyutl", "-sign", "-rawin"], data)


def jwt(issuer, subject, name, nats):
    claims = {"iat": int(time.time()), "iss": issuer.public(), "name": name, "sub": subject,
              "nats": nats}
    # The claims' id: a hash of the claims without it.
    claims["jti"] = b32(hashlib.sha256(json.dumps(claims, sort_keys=True).encode()).digest())
    head = b64url(json.dumps({"typ": "JWT", "alg": "ed25519-nkey"}).encode())
    body = b64url(json.dumps(claims, separators=(",", ":")).encode())
    signed = (head + "." + body).encode()
    return head + "." + body + "." + b64url(issuer.sign(signed))


def write_secret(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bus-keys.py DIR")
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "keys"), mode=0o700, exist_ok=True)

    operator = Key(PREFIX_OPERATOR)
    system = Key(PREFIX_ACCOUNT)
    centre = Key(PREFIX_ACCOUNT)
    signer = Key(PREFIX_ACCOUNT)  # the centre's signing key for its users

    operator_jwt = jwt(operator, operator.public(), "monvista",
                       {"type": "operator", "version": 2, "system_account": system.public()})
    system_jwt = jwt(operator, system.public(), "SYS",
                     {"type": "account", "version": 2,
                      "limits": {"subs": -1, "data": -1, "payload": -1, "imports": -1,
                                 "exports": -1, "wildcards": True, "conn": -1, "leaf": -1}})
    # JetStream is on for the centre's account; streams and consumers are capped so that a
    # hostile desktop cannot make the servers hold without bound.
    centre_jwt = jwt(operator, centre.public(), "centre",
                     {"type": "account", "version": 2, "signing_keys": [signer.public()],
                      "limits": {"subs": -1, "data": -1, "payload": -1, "imports": -1,
                                 "exports": -1, "wildcards": True, "conn": -1, "leaf": -1,
                                 "mem_storage": -1, "disk_storage": -1, "streams": 16,
                                 "consumer": 5000}})

    with open(os.path.join(out, "operator.jwt"), "w") as f:
        f.write(operator_jwt + "\n")
    with open(os.path.join(out, "accounts.conf"), "w") as f:
        f.write("# Made by scripts/bus-keys.py: the operator, its accounts, held in memory.\n"
                f"operator: \"{operator_jwt}\"\n"
                f"system_account: {system.public()}\n"
                "resolver: MEMORY\n"
                "resolver_preload: {\n"
                f"  {system.public()}: \"{system_jwt}\"\n"
                f"  {centre.public()}: \"{centre_jwt}\"\n"
                "}\n")
    for name, key in (("operator", operator), ("system", system), ("centre", centre),
                      ("centre-signing", signer)):
        write_secret(os.path.join(out, "keys", name + ".nk"), key.seed_text() + "\n")
    write_secret(os.path.join(out, "centre-account.key"),
                 centre.public() + "\n" + signer.seed_text() + "\n")


if __name__ == "__main__":
    main()
