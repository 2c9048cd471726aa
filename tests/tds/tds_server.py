#!/usr/bin/python3
"""A loopback SQL Server stand-in for the ODBC tests: just enough TDS 7.4 for FreeTDS to log in and run
SQL batches, answering with canned results chosen by the batch text.

It never encrypts (the pre-login answer says encryption is not supported), accepts any login but the
two that login_refusal turns away, and writes one JSON line per thing the client sent (login fields
with the password de-obfuscated, batch texts) to the log file named on the command line. The first
line on stdout is "PORT <n>".

Standard library only."""

import json
import os
import re
import socket
import struct
import sys
import threading

# SQL_Latin1_General_CP1_CI_AS: sort id 52 is code page 1252.
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])

ALL_BYTES = bytes(range(256))


def ucs2(text):
    return text.encode("utf-16-le")


def b_varchar(text):
    return bytes([len(text)]) + ucs2(text)


def us_varchar(text):
    return struct.pack("<H", len(text)) + ucs2(text)


# --- tokens -------------------------------------------------------------------------------------


def envchange(kind, new, old=""):
    body = bytes([kind]) + b_varchar(new) + b_varchar(old)
    return b"\xE3" + struct.pack("<H", len(body)) + body


def envchange_collation():
    body = bytes([7, len(COLLATION)]) + COLLATION + b"\x00"
    return b"\xE3" + struct.pack("<H", len(body)) + body


def loginack():
    body = b"\x01" + bytes([0x74, 0x00, 0x00, 0x04]) + b_varchar("Microsoft SQL Server") + bytes([16, 0, 0x10, 0x00])
    return b"\xAD" + struct.pack("<H", len(body)) + body


def message(token, number, text, severity):
    body = struct.pack("<iBB", number, 1, severity) + us_varchar(text) + b_varchar("loopback") + b_varchar("")
    body += struct.pack("<i", 1)
    return bytes([token]) + struct.pack("<H", len(body)) + body


def error(number, text, severity=16):
    return message(0xAA, number, text, severity)


def info(number, text):
    return message(0xAB, number, text, 0)


DONE_FINAL, DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTENTION = 0x00, 0x01, 0x02, 0x10, 0x20


def done(status=DONE_FINAL, rows=0, command=0xC1):
    return b"\xFD" + struct.pack("<HHQ", status, command, rows)


# Columns: (name, kind, argument). Kinds: varchar (max length), nvarchar (max length in characters),
# int, numeric ((precision, scale)).
def colmetadata(columns):
    out = b"\x81" + struct.pack("<H", len(columns))
    for name, kind, arg in columns:
        out += struct.pack("<IH", 0, 0x0009)  # user type, flags: nullable
        if kind == "varchar":
            out += b"\xA7" + struct.pack("<H", arg) + COLLATION
        elif kind == "nvarchar":
            out += b"\xE7" + struct.pack("<H", arg * 2) + COLLATION
        elif kind == "int":
            out += b"\x26\x08"
        elif kind == "numeric":
            precision, scale = arg
            out += b"\x6C" + bytes([numeric_size(precision) + 1, precision, scale])
        out += b_varchar(name)
    return out


def numeric_size(precision):
    return 4 if precision <= 9 else 8 if precision <= 19 else 12 if precision <= 28 else 16


def row(columns, values):
    out = b"\xD1"
    for (name, kind, arg), value in zip(columns, values):
        if kind in ("varchar", "nvarchar"):
            if value is None:
                out += b"\xFF\xFF"
            else:
                data = value if isinstance(value, bytes) else ucs2(value)
                out += struct.pack("<H", len(data)) + data
        elif kind == "int":
            out += b"\x00" if value is None else b"\x08" + struct.pack("<q", value)
        elif kind == "numeric":
            if value is None:
                out += b"\x00"
            else:
                size = numeric_size(arg[0])
                out += bytes([size + 1, 0 if value < 0 else 1]) + abs(value).to_bytes(size, "little")
    return out


def result(columns, rows, status=DONE_FINAL):
    out = colmetadata(columns)
    for values in rows:
        out += row(columns, values)
    return out + done(status | DONE_COUNT, len(rows))


# --- canned answers, keyed on the batch text ------------------------------------------------------

PASSWORDS = [("password", "varchar", 256), ("texto", "nvarchar", 20)]
NUMBERS = [("entero", "numeric", (19, 0)), ("grande", "numeric", (38, 0)), ("importe", "numeric", (10, 2)),
           ("negativo", "numeric", (12, 4)), ("nulo", "numeric", (10, 0))]
ONE = [("n", "int", None)]
WIDTHS = [("TABLE_SCHEMA", "nvarchar", 128), ("COLUMN_NAME", "nvarchar", 128), ("CHARACTER_MAXIMUM_LENGTH", "int", None)]


CLOSE_AFTER = object()  # answer, then close: the server went away between two statements


def answer_locked_read(t):
    """The reads a write checks under a lock (the profile still there, the number of policy rows): one
    profile, numbered 5, and no policy yet. None for any other batch."""
    if "from perfiles with (updlock, holdlock) where idperfil=5" in t:
        return result(ONE, [[5]])
    if "count(*) from ctrl_usuarios with (updlock, holdlock)" in t:
        return result(ONE, [[0]])
    return None


# --- a server that misbehaves ---------------------------------------------------------------------


class Stall:
    """A reply that never ends: `begun` (possibly nothing) goes out as the first packet of a reply
    whose end never comes. A server that `hears_cancel` (a statement waiting on a lock) still answers
    the client's attention; one that does not (a dead host, a dropped VPN) answers nothing more."""

    def __init__(self, begun=b"", hears_cancel=False):
        self.begun = begun
        self.hears_cancel = hears_cancel


def misbehaving(t):
    """The replies of a server that stalls or breaks the protocol's promises, or None."""
    if "stall_dead" in t:
        return Stall()
    if "stall_blocked" in t:
        return Stall(hears_cancel=True)
    if "half_reply" in t:
        # Two rows of many, then nothing: the rest of the reply never comes.
        return Stall(colmetadata(ONE) + row(ONE, [1]) + row(ONE, [2]))
    if "error_flag_only" in t:
        # The batch failed (DONE's error bit) without an ERROR token saying why.
        return done(DONE_ERROR)
    if "rows_then_error_flag" in t:
        return colmetadata(ONE) + row(ONE, [1]) + done(DONE_ERROR | DONE_COUNT, 1)
    return None


def answer(text):
    """Returns the reply to a batch, or None to drop the connection."""
    t = " ".join(text.split()).lower()
    locked = answer_locked_read(t)
    if locked is not None:
        return locked
    bad = misbehaving(t)
    if bad is not None:
        return bad
    if "all_bytes" in t:
        return result(PASSWORDS, [[ALL_BYTES, "ñ€ y Ω"], [b"", None], [None, ""]])
    if "numbers" in t:
        return result(NUMBERS, [[1234567890123456789, 12345678901234567890123456789012345678, 1234567891,
                                 -12345678, None]])
    if "count_then_select" in t:
        return done(DONE_MORE | DONE_COUNT, 3, 0xC3) + result(ONE, [[7]])
    if "select_then_error" in t:
        return (colmetadata(ONE) + row(ONE, [1]) + done(DONE_MORE | DONE_COUNT, 1)
                + error(50000, "Falla después del SELECT") + done(DONE_ERROR))
    if "update_then_error" in t:
        return done(DONE_MORE | DONE_COUNT, 2, 0xC3) + error(547, "Conflicto con la restricción") + done(DONE_ERROR)
    if "truncation" in t:
        return (error(8152, "String or binary data would be truncated.")
                + error(3621, "The statement has been terminated.", 0) + done(DONE_ERROR | DONE_COUNT, 0, 0xC3))
    m = re.search(r"raise_(\d+)", t)
    if m:
        return error(int(m.group(1)), "Error número %s" % m.group(1)) + done(DONE_ERROR)
    if "drop_connection" in t:
        return None
    if "close_after_reply" in t:
        return CLOSE_AFTER
    if "from information_schema.columns" in t:
        # A table of that name in another schema too: the program means the one of dbo.
        return result(WIDTHS, [["ventas", "descripcion", 99], ["dbo", "usuario", 30], ["dbo", "descripcion", 10],
                               ["dbo", "expiracion", None], ["dbo", "notas", -1]])
    if "db_name()" in t:
        return result([("", "nvarchar", 128)], [["EMPRESA"]])
    return done(DONE_FINAL | DONE_COUNT, 0, 0xC3)


# --- what a procedure receives ---------------------------------------------------------------------


def cp1252(data):
    """Bytes of the server's code page as text; the five bytes Windows-1252 leaves undefined stand for
    the control characters of the same number, as on Windows."""
    out = ""
    for b in data:
        try:
            out += bytes([b]).decode("cp1252")
        except UnicodeDecodeError:
            out += chr(b)
    return out


CALL = re.compile(r"^\s*exec(?:ute)?\s+([\w.]+)\s*(.*)$", re.S | re.I)
ARGUMENT = re.compile(r"\s*(?:N?'((?:[^']|'')*)'|0x([0-9A-Fa-f]*)|([^,\s]+))\s*(,|$)", re.S)


def call_arguments(text):
    """A procedure call's name and its arguments as varchar parameters receive them (a binary
    constant converted to the code page's text), or None when the batch is not one call."""
    m = CALL.match(text)
    if not m:
        return None
    arguments, rest = [], m.group(2)
    while rest.strip():
        a = ARGUMENT.match(rest)
        if not a:
            return None
        quoted, binary, bare = a.group(1), a.group(2), a.group(3)
        arguments.append(quoted.replace("''", "'") if quoted is not None
                         else cp1252(bytes.fromhex(binary)) if binary is not None else bare)
        rest = rest[a.end():]
    return {"procedure": m.group(1), "arguments": arguments}


# --- the wire --------------------------------------------------------------------------------------


class Connection:
    def __init__(self, sock, log):
        self.sock = sock
        self.log = log
        self.silent = False

    def read_message(self):
        """One client message (all its packets): (type, payload) or None at end."""
        payload = b""
        while True:
            header = self.read_exactly(8)
            if header is None:
                return None
            kind, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            body = self.read_exactly(length - 8)
            if body is None:
                return None
            payload += body
            if status & 0x01:
                return kind, payload

    def read_exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def send(self, kind, payload, ends=True):
        size = 4096 - 8
        chunks = [payload[i:i + size] for i in range(0, len(payload), size)] or [b""]
        for i, chunk in enumerate(chunks):
            last = ends and i == len(chunks) - 1
            header = struct.pack(">BBHHBB", kind, 1 if last else 0, len(chunk) + 8, 52, (i + 1) % 256, 0)
            self.sock.sendall(header + chunk)

    def serve(self):
        while True:
            message_ = self.read_message()
            if message_ is None:
                return
            kind, payload = message_
            if kind == 0x12:
                self.send(0x04, prelogin_reply())
            elif kind == 0x10:
                fields = login_fields(payload)
                self.record(fields)
                refusal = login_refusal(fields["login"])
                if refusal:
                    self.send(0x04, refusal + done(DONE_ERROR))
                    self.sock.close()
                    return
                self.silent = fields["login"]["user"].lower() == SILENT_LOGIN
                self.send(0x04, envchange(1, "EMPRESA", "master") + envchange_collation()
                          + info(5701, "Changed database context to 'EMPRESA'.") + loginack()
                          + envchange(4, "4096", "4096") + done())
            elif kind == 0x01:
                headers = struct.unpack("<I", payload[:4])[0] if len(payload) >= 4 else 0
                text = payload[headers:].decode("utf-16-le", "replace")
                self.record({"batch": text})
                call = call_arguments(text)
                if call:
                    self.record({"call": call})
                reply = Stall() if self.silent else answer(text)
                if isinstance(reply, Stall):
                    if not self.stall(reply):
                        return
                    continue
                if reply is CLOSE_AFTER:
                    self.send(0x04, done(DONE_FINAL | DONE_COUNT, 0, 0xC3))
                    self.sock.shutdown(socket.SHUT_RDWR)
                    self.sock.close()
                    return
                if reply is None:
                    self.sock.close()
                    return
                self.send(0x04, reply)
            elif kind == 0x06:
                self.send(0x04, done(DONE_ATTENTION))
            elif kind == 0x0E:
                self.send(0x04, done())
            else:
                self.send(0x04, error(0, "unsupported message %d" % kind) + done(DONE_ERROR))

    def stall(self, reply):
        """Sends what a stalled reply began with and waits. True when the client's attention was
        answered and the connection serves on; False when the client went away."""
        if reply.begun:
            self.send(0x04, reply.begun, ends=False)
        while True:
            message_ = self.read_message()
            if message_ is None:
                return False
            if reply.hears_cancel and message_[0] == 0x06:
                self.record({"attention": True})
                self.send(0x04, done(DONE_ATTENTION))
                return True

    def record(self, entry):
        with LOG_LOCK:
            with open(self.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")


LOG_LOCK = threading.Lock()


def prelogin_reply():
    options = [(0x00, bytes([16, 0, 0x10, 0x00, 0, 0])), (0x01, b"\x02"), (0x02, b"\x00"),
               (0x03, b""), (0x04, b"\x00")]
    offset = len(options) * 5 + 1
    head, data = b"", b""
    for token, value in options:
        head += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return head + b"\xFF" + data


# This login logs in, and then none of its statements is ever answered: a server that hangs.
SILENT_LOGIN = "sinrespuesta"


def login_refusal(login):
    """The server's answers to a log-in it refuses, as SQL Server words them: the user "rechazado" has a
    wrong password, and the database "NOEXISTE" does not exist (4060, then 18456, as SQL Server sends)."""
    if login["user"].lower() == "rechazado":
        return error(18456, "Login failed for user '%s'." % login["user"], 14)
    if login["database"].upper() == "NOEXISTE":
        return (error(4060, 'Cannot open database "%s" requested by the login. The login failed.'
                      % login["database"], 11)
                + error(18456, "Login failed for user '%s'." % login["user"], 14))
    return b""


def login_fields(payload):
    def field(at, password=False):
        offset, length = struct.unpack("<HH", payload[at:at + 4])
        raw = payload[offset:offset + length * 2]
        if password:
            raw = bytes((((b ^ 0xA5) << 4) & 0xF0) | (((b ^ 0xA5) >> 4) & 0x0F) for b in raw)
        return raw.decode("utf-16-le", "replace")

    return {"login": {"host": field(36), "user": field(40), "password": field(44, True), "app": field(48),
                      "server": field(52), "language": field(64), "database": field(68)}}


def main():
    log = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    # The test that started us holds our standard input: when it ends, so do we.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    while True:
        sock, _ = listener.accept()
        threading.Thread(target=lambda s=sock: serve_quietly(s, log), daemon=True).start()


def serve_quietly(sock, log):
    try:
        Connection(sock, log).serve()
    except OSError:
        pass
    finally:
        try:
            sock.close()
        except OSError:
            pass


if __name__ == "__main__":
    main()
