#!/usr/bin/python3
"""Reference update server: a local implementation of the update protocol for tests and demos.

It serves /ip.php, /list-hosts.php and /zulupdate.php (scrambled "request=" queries) from an
accounts file, answers proxy-style absolute-form requests itself, logs every request as one JSON
line with the account password masked, and offers fault modes and a control API on a second
port. Both ports listen on 127.0.0.1 only; nothing is ever forwarded or fetched.
"""
import argparse
import base64
import binascii
import copy
import datetime
import json
import re
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse

LOOPBACK = "127.0.0.1"
DEFAULT_SCRAMBLE_KEY = "/YLb9TxMVrU9dLF2MdWPU8oiNJDAEBOPK82dwZ1FIEVBGmX"
DEFAULT_MAX_UPDATES = 50
UPDATE_PATH = "/zulupdate.php"
LIST_PATH = "/list-hosts.php"
IP_PATH = "/ip.php"
KEEP_ALIVE_PAGE = "<html><body>kept alive</body></html>"
GARBAGE_REPLY = b"\x00\x17\xfe\xffZUL no http here \x13\x37\r\n\r\n\x00"
SHORT_REPLY = "1.2.3"
FAULT_MODES = ("none", "refuse", "hang", "slow", "garbage", "short", "reset", "huge", "redirect",
               "chunked")
DEFAULT_SLOW_DELAY = 2.0
SLOW_PIECE = 8
SLOW_PIECE_GAP = 0.02
DEFAULT_HUGE_SIZE = 16 * 1024 * 1024
HUGE_BLOCK = (b"x" * 1023 + b"\n") * 64
CHUNK_SIZE = 3
MOVED_PATH = "/moved"
MOVED_PAGE = '<html><body>302 Found: <a href="{}">moved</a></body></html>'
MASK = "***"
MAX_HEAD = 65536
READ_TIMEOUT = 15.0
BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
BASE64_VALUES = {ord(c): i for i, c in enumerate(BASE64_ALPHABET)}
AGENT_VERSION = re.compile(r"^Zul(?: Service)? (\S+)$")


# --- wire encodings ----------------------------------------------------------------------------


def base64_decode_lenient(text):
    """Decodes like the client: characters outside the alphabet are dropped wherever they stand,
    a trailing group of 2 or 3 values gives 1 or 2 bytes, a lone value gives nothing."""
    values = [BASE64_VALUES[b] for b in text if b in BASE64_VALUES]
    out = bytearray()
    for i in range(0, len(values), 4):
        group = values[i:i + 4]
        if len(group) >= 2:
            out.append(((group[0] << 2) | (group[1] >> 4)) & 0xFF)
        if len(group) >= 3:
            out.append(((group[1] << 4) | (group[2] >> 2)) & 0xFF)
        if len(group) == 4:
            out.append(((group[2] << 6) | group[3]) & 0xFF)
    return bytes(out)


def xor_with_key(data, key):
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data))


def unscramble(payload, key):
    """Undoes the client's scrambling: the payload is raw Base64 ("+", "/" and "=" unescaped) of
    the reversed query combined with the key."""
    return xor_with_key(base64_decode_lenient(payload), key)[::-1]


def split_query(query):
    """Splits a query at "&" and each field at its first "=", keeping values as sent."""
    if not query:
        return []
    fields = []
    for part in query.split(b"&"):
        name, _, value = part.partition(b"=")
        fields.append((name.decode("utf-8", "replace"), value))
    return fields


def is_dotted_ipv4(text):
    parts = text.split(".")
    return len(parts) == 4 and all(p.isdigit() and p.isascii() and int(p) <= 255 for p in parts)


def agent_version(user_agent):
    match = AGENT_VERSION.match(user_agent or "")
    return match.group(1) if match else None


def same_version(a, b):
    return a.lstrip("v") == b.lstrip("v")


# --- accounts ----------------------------------------------------------------------------------


def load_accounts(data):
    """Checks and normalises the accounts document; raises ValueError with a readable reason."""
    if not isinstance(data, dict) or not isinstance(data.get("accounts"), list):
        raise ValueError('expected an object with an "accounts" list')
    return {
        "accounts": [load_account(a) for a in data["accounts"]],
        "retired_versions": [str(v) for v in data.get("retired_versions", [])],
        "max_updates_per_day": int(data.get("max_updates_per_day", DEFAULT_MAX_UPDATES)),
        "scramble_key": str(data.get("scramble_key") or DEFAULT_SCRAMBLE_KEY).encode("utf-8"),
    }


def load_account(account):
    if not isinstance(account, dict) or not all(
            isinstance(account.get(k), str) for k in ("email", "password")):
        raise ValueError("every account needs a text email and password")
    if not isinstance(account.get("hosts", []), list):
        raise ValueError('"hosts" must be a list')
    return {
        "email": account["email"],
        "password": account["password"],
        "banned": bool(account.get("banned", False)),
        "hosts": [load_host(h) for h in account.get("hosts", [])],
    }


def load_host(host):
    if not isinstance(host, dict) or not isinstance(host.get("name"), str) or not host["name"]:
        raise ValueError("every host needs a name")
    return {
        "name": host["name"],
        "group": host.get("group") or "",
        "address": host.get("address") or "",
        "redirect": bool(host.get("redirect", False)),
        "unusable": bool(host.get("unusable", False)),
        "force_reply": host.get("force_reply"),
        "hash_group": bool(host.get("hash_group", False)),
    }


def find_account(world, email):
    return next((a for a in world["accounts"] if a["email"] == email), None)


def group_members(account, group):
    return [h for h in account["hosts"] if h["group"] == group and not h["hash_group"]]


def host_list_text(account):
    entries = []
    for host in account["hosts"]:
        if host["hash_group"]:
            entries.append("#," + host["name"] + "|")
        elif host["group"]:
            entries.append(host["group"] + "," + host["name"] + "|")
        else:
            entries.append(host["name"] + "|")
    return "".join(entries)


# --- protocol ----------------------------------------------------------------------------------


class Protocol:
    """The three pages of the update protocol over the current accounts; thread-safe."""

    def __init__(self, world, ip_reply):
        self.lock = threading.Lock()
        self.world = world
        self.ip_reply = ip_reply
        self.counters = {}

    def replace_accounts(self, world):
        with self.lock:
            self.world = world

    def set_ip_reply(self, text):
        with self.lock:
            self.ip_reply = text

    def reset_counters(self):
        with self.lock:
            self.counters.clear()

    def accounts_view(self):
        with self.lock:
            view = copy.deepcopy(self.world)
        view["scramble_key"] = view["scramble_key"].decode("utf-8")
        for account in view["accounts"]:
            account["password"] = MASK
        return view

    def seen_address(self, client):
        """The address this server reports and stores for a client: the override when it is an
        address, else where the request came from."""
        if self.ip_reply is not None and is_dotted_ipv4(self.ip_reply):
            return self.ip_reply
        return client

    def ip_page(self, client):
        with self.lock:
            return self.ip_reply if self.ip_reply is not None else client

    def credentials(self, fields, user_field):
        """Returns (account or None, pass_ok) for the user and password fields of a query."""
        values = dict(fields)
        user = values.get(user_field, b"").decode("utf-8", "replace")
        account = find_account(self.world, user)
        if "pass" not in values:
            return account, None
        sent = urllib.parse.unquote_to_bytes(values["pass"])
        return account, bool(account) and sent == account["password"].encode("utf-8")

    def retired(self, user_agent):
        version = agent_version(user_agent)
        return version is not None and any(
            same_version(version, v) for v in self.world["retired_versions"])

    def list_page(self, fields, user_agent):
        with self.lock:
            account, pass_ok = self.credentials(fields, "email")
            if self.retired(user_agent):
                return "status:99", pass_ok
            if not pass_ok:
                return "status:3", pass_ok
            if account["banned"]:
                return "status:6", pass_ok
            if not account["hosts"]:
                return "status:13", pass_ok
            return host_list_text(account), pass_ok

    def update_page(self, fields, user_agent, client):
        with self.lock:
            account, pass_ok = self.credentials(fields, "username")
            items = [(n, v.decode("utf-8", "replace")) for n, v in fields if n in ("h[]", "g[]")]
            values = dict(fields)
            address = (values["ip"].decode("utf-8", "replace") if "ip" in values
                       else self.seen_address(client))
            if self.retired(user_agent):
                code = "99"
            elif account is None:
                code = "4"
            elif not pass_ok:
                code = "3"
            elif account["banned"]:
                code = "6"
            else:
                code = None
            lines = []
            for kind, name in items:
                if code is not None:
                    lines.append(name + ":" + code)
                elif kind == "h[]":
                    lines.append(self.update_host(account, name, address))
                else:
                    lines.append(self.update_group(account, name, address))
            return "\r\n".join(lines), pass_ok

    def update_host(self, account, name, address):
        host = next((h for h in account["hosts"] if h["name"] == name), None)
        if host is None:
            return name + ":2"
        if host["force_reply"] is not None:
            return str(host["force_reply"])
        if host["redirect"]:
            return name + ":9"
        if host["unusable"]:
            return name + ":8"
        if not is_dotted_ipv4(address):
            return name + ":7"
        key = (account["email"], name, datetime.date.today())
        if self.counters.get(key, 0) >= self.world["max_updates_per_day"]:
            return name + ":5"
        self.counters[key] = self.counters.get(key, 0) + 1
        changed = host["address"] != address
        host["address"] = address
        return name + (":1" if changed else ":0")

    def update_group(self, account, name, address):
        members = group_members(account, name)
        if not members:
            return name + ":10"
        if not is_dotted_ipv4(address):
            return name + ":7"
        changed = any(h["address"] != address for h in members)
        for host in members:
            host["address"] = address
        return name + (":11" if changed else ":12")


# --- HTTP plumbing -----------------------------------------------------------------------------


class Request:
    """One parsed request head (and body, for the control port)."""

    def __init__(self, raw_line, headers, body, peer):
        self.raw_line = raw_line
        self.line = raw_line.decode("utf-8", "replace")
        self.headers = headers
        self.body = body
        self.client, self.client_port = peer[0], peer[1]
        parts = raw_line.split(b" ")
        self.valid = len(parts) == 3 and parts[2].startswith(b"HTTP/") and bool(parts[1])
        self.method = parts[0].decode("latin-1") if self.valid else ""
        self.target = parts[1] if self.valid else b""
        self.absolute_form = self.valid and not self.target.startswith(b"/")
        self.path = None
        self.query = b""
        if self.valid:
            self.split_target()

    def split_target(self):
        target = self.target
        if self.absolute_form:
            url = urllib.parse.urlsplit(target)
            target = url.path or b"/"
            if url.query:
                target += b"?" + url.query
        path, _, self.query = target.partition(b"?")
        self.path = path.decode("utf-8", "replace")

    def header(self, name):
        return next((v for n, v in self.headers if n.lower() == name.lower()), None)


def read_request(conn, peer):
    """Reads one request; returns None when the peer sent nothing at all."""
    conn.settimeout(READ_TIMEOUT)
    data = b""
    while b"\r\n\r\n" not in data and b"\n\n" not in data and len(data) < MAX_HEAD:
        try:
            chunk = conn.recv(4096)
        except OSError:
            chunk = b""
        if not chunk:
            break
        data += chunk
    if not data:
        return None
    if len(data) >= MAX_HEAD and b"\r\n\r\n" not in data and b"\n\n" not in data:
        return Request(b"", [], b"", peer)
    end = data.find(b"\r\n\r\n")
    head, rest = (data[:end], data[end + 4:]) if end >= 0 else data.partition(b"\n\n")[::2]
    lines = head.replace(b"\r\n", b"\n").split(b"\n")
    headers = []
    for line in lines[1:]:
        name, sep, value = line.decode("utf-8", "replace").partition(":")
        if sep:
            headers.append([name.strip(), value.strip()])
    request = Request(lines[0], headers, rest, peer)
    length = request.header("Content-Length")
    if length and length.isdigit():
        while len(request.body) < min(int(length), MAX_HEAD):
            try:
                chunk = conn.recv(4096)
            except OSError:
                break
            if not chunk:
                break
            request.body += chunk
    return request


def close_gently(conn):
    """Closes after the peer has stopped sending: closing with unread input would reset the
    connection and could destroy the reply before the peer has read it."""
    try:
        conn.shutdown(socket.SHUT_WR)
        conn.settimeout(1.0)
        for _ in range(256):
            if not conn.recv(4096):
                break
    except OSError:
        pass
    conn.close()


REASONS = {200: "OK", 302: "Found", 400: "Bad Request", 404: "Not Found",
           500: "Internal Server Error", 501: "Not Implemented"}


def http_head(status, content_type, length=None, extra=(), version="HTTP/1.0"):
    """The status line and headers; without a length, the body is chunked."""
    lines = [f"{version} {status} {REASONS[status]}", f"Content-Type: {content_type}"]
    lines.append(f"Content-Length: {length}" if length is not None
                 else "Transfer-Encoding: chunked")
    lines += [*extra, "Connection: close", "", ""]
    return "\r\n".join(lines).encode("latin-1")


def http_reply(status, body, content_type="text/plain", extra=()):
    payload = body.encode("utf-8")
    return http_head(status, content_type, len(payload), extra) + payload


def send_all(conn, data):
    """Sends everything; False when the peer has gone."""
    try:
        conn.sendall(data)
        return True
    except OSError:
        return False


class Listener:
    """An accepting socket on 127.0.0.1 with one thread per connection, speaking TLS on every
    connection when given a server context."""

    def __init__(self, port, handle, tls=None):
        self.handle = handle
        self.tls = tls
        self.closed = False
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            self.sock.bind((LOOPBACK, port))
            self.sock.listen(64)
        except OSError:
            self.sock.close()
            raise
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while not self.closed:
            try:
                conn, peer = self.sock.accept()
            except OSError:
                if not self.closed:
                    time.sleep(0.01)
                continue
            threading.Thread(target=self.serve, args=(conn, peer), daemon=True).start()

    def serve(self, conn, peer):
        try:
            if self.tls:
                # The handshake runs here, on the connection's own thread: a client that
                # refuses the certificate must not hold up the accepting one. It is started by
                # hand because wrap_socket() closes the connection when its own handshake
                # fails: the failure is then written only after the peer has seen the close,
                # too late for a caller that reads this server's output once the peer is done.
                conn.settimeout(READ_TIMEOUT)
                conn = self.tls.wrap_socket(conn, server_side=True, do_handshake_on_connect=False)
                conn.do_handshake()
            self.handle(conn, peer)
        except ssl.SSLError as error:
            print(f"zul_refserver: TLS with {peer} failed: {error}", file=sys.stderr)
        except Exception as error:  # a broken request must never end the server
            print(f"zul_refserver: request from {peer} failed: {error!r}", file=sys.stderr)
        finally:
            close_gently(conn)

    def close(self):
        # shutdown() wakes the blocked accept() at once, so new connections are refused from
        # here on rather than when the accepting thread next looks.
        self.closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


# --- request log -------------------------------------------------------------------------------


def masked_request_line(request):
    """The request line with the scrambled payload and any plain password hidden: the scrambled
    form is only obfuscation and would give the password back to anyone with the key."""
    if not request.valid or b"?" not in request.target:
        return request.line
    base, _, query = request.target.partition(b"?")
    parts = []
    for part in query.split(b"&"):
        name, sep, _ = part.partition(b"=")
        parts.append(name + sep + MASK.encode() if sep and name in (b"request", b"pass") else part)
    target = base + b"?" + b"&".join(parts)
    return b" ".join([request.method.encode("latin-1"), target, request.raw_line.split(b" ")[2]]
                     ).decode("utf-8", "replace")


def proxy_credential(request):
    value = request.header("Proxy-Authorization")
    if value is None:
        return None
    scheme, _, token = value.partition(" ")
    if scheme.lower() != "basic":
        return value
    try:
        return base64.b64decode(token.strip(), validate=True).decode("utf-8", "replace")
    except (binascii.Error, ValueError):
        return value


class RequestLog:
    """JSON lines, kept in memory for the control API and appended to the log file if any."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.lines = []
        self.file = open(path, "a", encoding="utf-8") if path else None

    def write(self, entry):
        line = json.dumps(entry, ensure_ascii=False)
        with self.lock:
            self.lines.append(line)
            if self.file:
                self.file.write(line + "\n")
                self.file.flush()

    def text(self):
        with self.lock:
            return "".join(line + "\n" for line in self.lines)

    def close(self):
        with self.lock:
            if self.file:
                self.file.close()
                self.file = None


def log_entry(request, decoded, reply, fault):
    fields = [[n, MASK if n == "pass" else v.decode("utf-8", "replace")]
              for n, v in decoded["fields"]]
    return {
        "time": round(time.time(), 3),
        "client": request.client,
        "client_port": request.client_port,
        "request_line": masked_request_line(request),
        "absolute_form": request.absolute_form,
        "path": request.path,
        "scrambled": decoded["scrambled"],
        "request_chars": decoded["request_chars"],
        "fields": fields,
        "pass_ok": decoded["pass_ok"],
        "user_agent": request.header("User-Agent"),
        "headers": request.headers,
        "proxy_authorization": proxy_credential(request),
        "fault": fault,
        "reply": reply,
    }


# --- update port -------------------------------------------------------------------------------


class UpdateServer:
    """The update port: pages, proxy-style answers, fault modes and the request log."""

    def __init__(self, protocol, log, port, fault, tls=None):
        self.protocol = protocol
        self.log = log
        self.tls = tls
        self.lock = threading.Lock()
        self.fault = {"mode": "none", "paths": None}
        self.listener = Listener(port, self.handle, tls)
        self.port = self.listener.port
        self.set_fault({"mode": fault})

    def set_fault(self, settings):
        """Switches the fault mode (settings as fault_settings checks them); "refuse" closes the
        listening socket until the mode changes."""
        mode = settings["mode"]
        with self.lock:
            if mode == "refuse" and self.listener is not None:
                self.listener.close()
                self.listener = None
            elif mode != "refuse" and self.listener is None:
                self.listener = Listener(self.port, self.handle, self.tls)
            self.fault = {"paths": None, **settings}

    def active_fault(self, path):
        with self.lock:
            fault = dict(self.fault)
        if fault["mode"] == "none" or (fault["paths"] is not None and path not in fault["paths"]):
            return None
        return fault

    def close(self):
        with self.lock:
            if self.listener is not None:
                self.listener.close()
                self.listener = None

    def decode(self, request):
        """The query's fields: unscrambled when it carries "request=", else as sent."""
        fields = split_query(request.query)
        payload = next((v for n, v in fields if n == "request"), None)
        decoded = {"scrambled": payload is not None, "request_chars": None, "pass_ok": None}
        if payload is not None:
            decoded["request_chars"] = len(payload)
            fields = split_query(unscramble(payload, self.protocol.world["scramble_key"]))
        decoded["fields"] = fields
        return decoded

    def answer(self, request, decoded):
        """Returns (status, body, content type) for a request on the update port."""
        if not request.valid:
            return 400, "bad request", "text/plain"
        if request.method != "GET":
            return 501, "only GET is served here", "text/plain"
        # Only scrambled queries carry credentials the server accepts.
        fields = decoded["fields"] if decoded["scrambled"] else []
        agent = request.header("User-Agent")
        if request.path == IP_PATH:
            return 200, self.protocol.ip_page(request.client), "text/plain"
        if request.path == LIST_PATH:
            body, decoded["pass_ok"] = self.protocol.list_page(fields, agent)
            return 200, body, "text/plain"
        if request.path == UPDATE_PATH:
            body, decoded["pass_ok"] = self.protocol.update_page(fields, agent, request.client)
            return 200, body, "text/plain"
        if request.absolute_form:
            return 200, KEEP_ALIVE_PAGE, "text/html"
        return 404, "not found", "text/plain"

    def handle(self, conn, peer):
        request = read_request(conn, peer)
        if request is None:
            return
        decoded = self.decode(request)
        fault = self.active_fault(request.path)
        mode = fault["mode"] if fault else None
        if mode in ("hang", "reset", "garbage", "short", "huge", "redirect"):
            self.log.write(log_entry(request, decoded, self.fault_reply(fault), mode))
            self.send_fault(conn, fault)
            return
        status, body, content_type = self.answer(request, decoded)
        if mode == "chunked" and fault.get("size") is not None:
            self.log.write(log_entry(request, decoded, f"<{fault['size']} bytes>", mode))
            send_chunked(conn, status, content_type, huge_body(fault["size"]))
            return
        self.log.write(log_entry(request, decoded, body, mode))
        if mode == "chunked":
            payload = body.encode("utf-8")
            send_chunked(conn, status, content_type,
                         (payload[i:i + CHUNK_SIZE] for i in range(0, len(payload), CHUNK_SIZE)))
        elif mode == "slow":
            send_slowly(conn, http_reply(status, body, content_type), fault.get("delay"),
                        fault.get("gap"))
        else:
            send_all(conn, http_reply(status, body, content_type))

    def moved_url(self):
        scheme = "https" if self.tls else "http"
        return f"{scheme}://{LOOPBACK}:{self.port}{MOVED_PATH}"

    def fault_reply(self, fault):
        """What the log records as the reply of a fault that answers without the page."""
        mode = fault["mode"]
        if mode == "garbage":
            return GARBAGE_REPLY.decode("latin-1")
        if mode == "short":
            return SHORT_REPLY
        if mode == "huge":
            return f"<{fault.get('size') or DEFAULT_HUGE_SIZE} bytes>"
        if mode == "redirect":
            return MOVED_PAGE.format(self.moved_url())
        return None

    def send_fault(self, conn, fault):
        mode = fault["mode"]
        if mode == "hang":
            hold_open(conn)
        elif mode == "reset":
            # Lingering for no time turns the close into a reset: no reply, not even an end.
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()
        elif mode == "garbage":
            send_all(conn, GARBAGE_REPLY)
        elif mode == "short":
            send_all(conn, http_reply(200, SHORT_REPLY))
        elif mode == "huge":
            size = fault.get("size") or DEFAULT_HUGE_SIZE
            send_all(conn, http_head(200, "text/plain", size))
            for block in huge_body(size):
                if not send_all(conn, block):
                    break
        else:
            page = MOVED_PAGE.format(self.moved_url())
            send_all(conn, http_reply(302, page, "text/html", [f"Location: {self.moved_url()}"]))


def hold_open(conn):
    """Never answers: keeps the connection until the peer gives up."""
    conn.settimeout(None)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def send_slowly(conn, data, delay, gap):
    time.sleep(DEFAULT_SLOW_DELAY if delay is None else delay)
    for i in range(0, len(data), SLOW_PIECE):
        if not send_all(conn, data[i:i + SLOW_PIECE]):
            return
        time.sleep(SLOW_PIECE_GAP if gap is None else gap)


def huge_body(size):
    """size bytes of lines of "x", in blocks, without building them all at once."""
    whole, rest = divmod(size, len(HUGE_BLOCK))
    for _ in range(whole):
        yield HUGE_BLOCK
    if rest:
        yield HUGE_BLOCK[:rest]


def send_chunked(conn, status, content_type, pieces):
    """An HTTP/1.1 reply in chunked transfer coding, one chunk per piece, until the peer goes."""
    if not send_all(conn, http_head(status, content_type, version="HTTP/1.1")):
        return
    for piece in pieces:
        if piece and not send_all(conn, b"%x\r\n%s\r\n" % (len(piece), piece)):
            return
    send_all(conn, b"0\r\n\r\n")


# --- control port ------------------------------------------------------------------------------


class ControlServer:
    """JSON control API for tests: fault mode, address override, accounts, log, counters."""

    def __init__(self, port, update_server, protocol, log):
        self.update_server = update_server
        self.protocol = protocol
        self.log = log
        self.listener = Listener(port, self.handle)
        self.port = self.listener.port

    def handle(self, conn, peer):
        request = read_request(conn, peer)
        if request is None:
            return
        status, body, content_type = self.dispatch(request)
        send_all(conn, http_reply(status, body, content_type))

    def dispatch(self, request):
        if not request.valid:
            return error_reply(400, "bad request")
        route = (request.method, request.path)
        if route == ("GET", "/log"):
            return 200, self.log.text(), "application/x-ndjson"
        if route == ("GET", "/accounts"):
            return ok_reply(self.protocol.accounts_view())
        if request.method != "POST" or request.path not in (
                "/fault", "/ip-reply", "/accounts", "/reset-counters"):
            return error_reply(404, "no such control request")
        try:
            data = json.loads(request.body.decode("utf-8") or "{}")
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            return error_reply(400, f"body is not JSON: {error}")
        try:
            return self.command(request.path, data)
        except (ValueError, TypeError, AttributeError) as error:
            return error_reply(400, str(error))
        except OSError as error:
            return error_reply(500, f"cannot listen again: {error}")

    def command(self, path, data):
        if path == "/fault":
            self.update_server.set_fault(fault_settings(data))
        elif path == "/ip-reply":
            text = data.get("text")
            if text is not None and not isinstance(text, str):
                raise ValueError('"text" must be a text or null')
            self.protocol.set_ip_reply(text)
        elif path == "/accounts":
            self.protocol.replace_accounts(load_accounts(data))
        else:
            self.protocol.reset_counters()
        return ok_reply({"ok": True})


def fault_settings(data):
    """The checked settings of a fault: mode, paths, delay and gap (seconds), size (bytes)."""
    mode = data.get("mode")
    if mode not in FAULT_MODES:
        raise ValueError(f'"mode" must be one of {", ".join(FAULT_MODES)}')
    paths = data.get("paths")
    if paths is not None and (not isinstance(paths, list) or
                              not all(isinstance(p, str) for p in paths)):
        raise ValueError('"paths" must be a list of paths')
    if mode == "refuse" and paths is not None:
        raise ValueError("refuse closes the whole port and takes no paths")
    for name in ("delay", "gap"):
        value = data.get(name)
        if value is not None and (isinstance(value, bool) or
                                  not isinstance(value, (int, float)) or value < 0):
            raise ValueError(f'"{name}" must be a number of seconds')
    size = data.get("size")
    if size is not None and (isinstance(size, bool) or not isinstance(size, int) or size < 0):
        raise ValueError('"size" must be a number of bytes')
    return {"mode": mode, "paths": paths, "delay": data.get("delay"), "gap": data.get("gap"),
            "size": size}


def ok_reply(data):
    return 200, json.dumps(data, ensure_ascii=False), "application/json"


def error_reply(status, message):
    return status, json.dumps({"error": message}), "application/json"


# --- command line ------------------------------------------------------------------------------


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Reference update server on 127.0.0.1.")
    parser.add_argument("--port", type=int, required=True, help="update port, 0 picks one")
    parser.add_argument("--accounts", required=True, help="accounts file (JSON)")
    parser.add_argument("--log", help="append one JSON line per request to this file")
    parser.add_argument("--control-port", type=int, default=0, help="control port, 0 picks one")
    parser.add_argument("--fault", choices=FAULT_MODES, default="none", help="initial fault mode")
    parser.add_argument("--ip-reply", help="text that /ip.php answers instead of the address")
    parser.add_argument("--tls", metavar="PEM",
                        help="speak TLS on the update port with this certificate and key")
    return parser.parse_args(argv)


def read_accounts_file(path):
    with open(path, encoding="utf-8") as f:
        return load_accounts(json.load(f))


def main(argv):
    args = parse_arguments(argv)
    try:
        world = read_accounts_file(args.accounts)
    except (OSError, ValueError, TypeError) as error:
        print(f"zul_refserver: cannot read accounts {args.accounts}: {error}", file=sys.stderr)
        return 2
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    try:
        tls = None
        if args.tls:
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(args.tls)
        log = RequestLog(args.log)
        protocol = Protocol(world, args.ip_reply)
        update_server = UpdateServer(protocol, log, args.port, args.fault, tls)
        control = ControlServer(args.control_port, update_server, protocol, log)
    except OSError as error:  # ssl.SSLError among them: a certificate that cannot be loaded
        print(f"zul_refserver: cannot start: {error}", file=sys.stderr)
        return 2
    print(f"listening on {LOOPBACK}:{update_server.port} control {LOOPBACK}:{control.port}",
          flush=True)
    while not stop.wait(0.5):
        pass
    control.listener.close()
    update_server.close()
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
