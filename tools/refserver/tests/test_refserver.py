"""The reference update server, driven as a subprocess over 127.0.0.1 exactly as the client and
the end-to-end tests use it."""
import base64
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(os.path.dirname(HERE), "zul_refserver.py")
sys.path.insert(0, os.path.dirname(HERE))
import zul_refserver  # noqa: E402

KEY = b"/YLb9TxMVrU9dLF2MdWPU8oiNJDAEBOPK82dwZ1FIEVBGmX"
AGENT = "Zul v2.1.4"
PASSWORD = "p@ss word"

ACCOUNTS = {
    "accounts": [
        {"email": "user@example.com", "password": PASSWORD, "hosts": [
            {"name": "laptop", "address": "198.51.100.1"},
            {"name": "nas", "hash_group": True},
            {"name": "pc1", "group": "office", "address": "192.0.2.5"},
            {"name": "pc2", "group": "office", "address": "192.0.2.5"},
            {"name": "web", "redirect": True},
            {"name": "dead", "unusable": True},
            {"name": "odd", "force_reply": "odd"},
            {"name": "odd2", "force_reply": "odd2:x"},
        ]},
        {"email": "banned@example.com", "password": "pw", "banned": True,
         "hosts": [{"name": "b1"}]},
        {"email": "empty@example.com", "password": "pw", "hosts": []},
        {"email": "pct@example.com", "password": "100%25 a+b=c&d~!#$^*()`[]", "hosts": []},
    ],
    "retired_versions": ["v2.0.0"],
    "max_updates_per_day": 3,
}

ESCAPES = [("%", "%25"), (" ", "%20"), ("~", "%7E"), ("!", "%21"), ("@", "%40"), ("#", "%23"),
           ("$", "%24"), ("^", "%5E"), ("&", "%26"), ("*", "%2A"), ("(", "%28"), (")", "%29"),
           ("+", "%2B"), ("`", "%60"), ("=", "%3D"), ("[", "%5B"), ("]", "%5D")]


# --- the client's side of the wire -------------------------------------------------------------


def url_escape(text):
    for char, escaped in ESCAPES:
        text = text.replace(char, escaped)
    return text


def scramble(query, key=KEY):
    reversed_query = query.encode("utf-8")[::-1]
    mixed = bytes(b ^ key[i % len(key)] for i, b in enumerate(reversed_query))
    return base64.b64encode(mixed).decode("ascii")


def update_target(items, user="user@example.com", password=PASSWORD, ip=None):
    query = f"username={user}&pass={url_escape(password)}"
    query += "".join(f"&{kind}={name}" for kind, name in items)
    if ip is not None:
        query += f"&ip={ip}"
    return "/zulupdate.php?request=" + scramble(query)


def list_target(user="user@example.com", password=PASSWORD):
    return "/list-hosts.php?request=" + scramble(f"email={user}&pass={url_escape(password)}")


# --- a running server --------------------------------------------------------------------------


class Reply:
    def __init__(self, raw):
        self.raw = raw
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.status_line = lines[0]
        parts = lines[0].split(" ")
        self.status = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else None
        self.headers = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
        self.text = self.body.decode("utf-8")


class Server:
    def __init__(self, tmp_path, *args, accounts=ACCOUNTS):
        self.accounts_file = tmp_path / "accounts.json"
        self.accounts_file.write_text(json.dumps(accounts))
        self.log_file = tmp_path / "requests.log"
        self.proc = subprocess.Popen(
            [sys.executable, SERVER, "--port", "0", "--accounts", str(self.accounts_file),
             "--log", str(self.log_file), *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.first_line = self.proc.stdout.readline()
        match = re.fullmatch(r"listening on 127\.0\.0\.1:(\d+) control 127\.0\.0\.1:(\d+)\n",
                             self.first_line)
        assert match, self.first_line + self.proc.stderr.read()
        self.port, self.control_port = int(match.group(1)), int(match.group(2))

    def exchange(self, data, port=None, timeout=5.0):
        with socket.create_connection(("127.0.0.1", port or self.port), timeout=timeout) as s:
            s.sendall(data)
            s.shutdown(socket.SHUT_WR)
            received = b""
            while chunk := s.recv(4096):
                received += chunk
        return received

    def get(self, target, agent=AGENT, headers=()):
        lines = [f"GET {target} HTTP/1.0", f"User-Agent: {agent}", *headers, "", ""]
        return Reply(self.exchange("\r\n".join(lines).encode()))

    def control(self, method, path, body=None):
        payload = b"" if body is None else (
            body if isinstance(body, bytes) else json.dumps(body).encode())
        head = f"{method} {path} HTTP/1.0\r\nContent-Length: {len(payload)}\r\n\r\n"
        reply = Reply(self.exchange(head.encode() + payload, port=self.control_port))
        return reply.status, reply.text

    def log_lines(self):
        return [json.loads(line) for line in self.control("GET", "/log")[1].splitlines()]

    def stop(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)
        return self.proc.wait(timeout=5)


@pytest.fixture(scope="module")
def running(tmp_path_factory):
    server = Server(tmp_path_factory.mktemp("refserver"))
    yield server
    server.stop()


@pytest.fixture
def srv(running):
    """The shared server, back in its starting state for every test."""
    assert running.control("POST", "/fault", {"mode": "none"})[0] == 200
    assert running.control("POST", "/ip-reply", {"text": None})[0] == 200
    assert running.control("POST", "/accounts", ACCOUNTS)[0] == 200
    assert running.control("POST", "/reset-counters", {})[0] == 200
    return running


def stored_address(server, host, user="user@example.com"):
    accounts = json.loads(server.control("GET", "/accounts")[1])["accounts"]
    account = next(a for a in accounts if a["email"] == user)
    return next(h["address"] for h in account["hosts"] if h["name"] == host)


# --- pages and reply codes ---------------------------------------------------------------------


def test_ip_page_answers_the_callers_address_or_the_override(srv):
    reply = srv.get("/ip.php")
    assert reply.status_line == "HTTP/1.0 200 OK"
    assert reply.headers["Content-Type"] == "text/plain"
    assert reply.headers["Content-Length"] == "9"
    assert reply.text == "127.0.0.1"
    srv.control("POST", "/ip-reply", {"text": "203.0.113.7"})
    assert srv.get("/ip.php").text == "203.0.113.7"
    srv.control("POST", "/ip-reply", {"text": None})
    assert srv.get("/ip.php").text == "127.0.0.1"


UPDATE_CASES = [
    # (description, request arguments, user agent, expected reply)
    ("current", dict(items=[("h[]", "laptop")], ip="198.51.100.1"), AGENT, "laptop:0"),
    ("updated", dict(items=[("h[]", "laptop")], ip="203.0.113.9"), AGENT, "laptop:1"),
    ("no such host", dict(items=[("h[]", "ghost")]), AGENT, "ghost:2"),
    ("wrong password", dict(items=[("h[]", "laptop"), ("g[]", "office")], password="nope"),
     AGENT, "laptop:3\r\noffice:3"),
    ("unknown user", dict(items=[("h[]", "laptop")], user="who@example.com"), AGENT, "laptop:4"),
    ("banned", dict(items=[("h[]", "b1")], user="banned@example.com", password="pw"),
     AGENT, "b1:6"),
    ("invalid address", dict(items=[("h[]", "laptop"), ("g[]", "office")], ip="300.1.2.3"),
     AGENT, "laptop:7\r\noffice:7"),
    ("empty address", dict(items=[("h[]", "laptop")], ip=""), AGENT, "laptop:7"),
    ("unusable", dict(items=[("h[]", "dead")]), AGENT, "dead:8"),
    ("redirect", dict(items=[("h[]", "web")]), AGENT, "web:9"),
    ("no such group", dict(items=[("g[]", "home")]), AGENT, "home:10"),
    ("a host name is no group", dict(items=[("g[]", "laptop")]), AGENT, "laptop:10"),
    ("group updated", dict(items=[("g[]", "office")], ip="203.0.113.9"), AGENT, "office:11"),
    ("group current", dict(items=[("g[]", "office")], ip="192.0.2.5"), AGENT, "office:12"),
    ("retired desktop", dict(items=[("h[]", "laptop"), ("g[]", "office")]), "Zul v2.0.0",
     "laptop:99\r\noffice:99"),
    ("retired service", dict(items=[("h[]", "laptop")]), "Zul Service v2.0.0", "laptop:99"),
    ("other agent not retired", dict(items=[("h[]", "laptop")], ip="198.51.100.1"),
     "Mozilla v2.0.0", "laptop:0"),
    ("forced lines", dict(items=[("h[]", "odd"), ("h[]", "odd2")]), AGENT, "odd\r\nodd2:x"),
    ("lines in request order", dict(items=[("h[]", "web"), ("g[]", "office"), ("h[]", "nas")],
                                    ip="192.0.2.5"), AGENT, "web:9\r\noffice:12\r\nnas:1"),
]


@pytest.mark.parametrize("case, request_args, agent, expected", UPDATE_CASES,
                         ids=[c[0] for c in UPDATE_CASES])
def test_update_reply_codes(srv, case, request_args, agent, expected):
    reply = srv.get(update_target(**request_args), agent=agent)
    assert reply.status == 200
    assert reply.text == expected


LIST_CASES = [
    ("host list", dict(), AGENT, "laptop|#,nas|office,pc1|office,pc2|web|dead|odd|odd2|"),
    ("wrong password", dict(password="nope"), AGENT, "status:3"),
    ("unknown user", dict(user="who@example.com"), AGENT, "status:3"),
    ("banned", dict(user="banned@example.com", password="pw"), AGENT, "status:6"),
    ("no hosts", dict(user="empty@example.com", password="pw"), AGENT, "status:13"),
    ("retired", dict(), "Zul Service v2.0.0", "status:99"),
]


@pytest.mark.parametrize("case, request_args, agent, expected", LIST_CASES,
                         ids=[c[0] for c in LIST_CASES])
def test_host_list_replies(srv, case, request_args, agent, expected):
    assert srv.get(list_target(**request_args), agent=agent).text == expected


def test_updates_change_the_stored_addresses(srv):
    assert srv.get(update_target([("h[]", "laptop")])).text == "laptop:1"
    assert stored_address(srv, "laptop") == "127.0.0.1"
    assert srv.get(update_target([("h[]", "laptop")])).text == "laptop:0"
    # A group update sets every member, so the member is current afterwards.
    assert srv.get(update_target([("g[]", "office")], ip="203.0.113.9")).text == "office:11"
    assert srv.get(update_target([("h[]", "pc2")], ip="203.0.113.9")).text == "pc2:0"
    # Without an ip field the server stores the address it reports on /ip.php.
    srv.control("POST", "/ip-reply", {"text": "203.0.113.7"})
    assert srv.get(update_target([("h[]", "laptop")])).text == "laptop:1"
    assert stored_address(srv, "laptop") == "203.0.113.7"
    srv.control("POST", "/ip-reply", {"text": "not an address"})
    assert srv.get(update_target([("h[]", "nas")])).text == "nas:1"
    assert stored_address(srv, "nas") == "127.0.0.1"
    assert url_escape(PASSWORD) not in srv.control("GET", "/accounts")[1]
    assert PASSWORD not in srv.control("GET", "/accounts")[1]


def test_daily_limit_per_host_until_counters_are_reset(srv):
    replies = [srv.get(update_target([("h[]", "laptop"), ("h[]", "nas")])).text
               for _ in range(4)]
    assert replies[2] == "laptop:0\r\nnas:0"
    assert replies[3] == "laptop:5\r\nnas:5"
    assert srv.get(update_target([("h[]", "pc1")])).text == "pc1:1"
    srv.control("POST", "/reset-counters", {})
    assert srv.get(update_target([("h[]", "laptop")])).text == "laptop:0"


def test_replaced_accounts_take_effect_at_once(srv):
    fresh = {"accounts": [{"email": "new@example.com", "password": "pw",
                           "hosts": [{"name": "box", "group": "lab"}]}]}
    assert srv.control("POST", "/accounts", fresh)[0] == 200
    assert srv.get(list_target("new@example.com", "pw")).text == "lab,box|"
    assert srv.get(list_target()).text == "status:3"


# --- scrambled queries -------------------------------------------------------------------------


@pytest.mark.parametrize("user, password", [
    ("user@example.com", PASSWORD),
    ("pct@example.com", ACCOUNTS["accounts"][3]["password"]),
])
def test_scrambled_query_is_decoded_in_order_with_raw_base64(srv, user, password):
    # Long enough for the key to wrap, with bytes above 127, and varied until the payload
    # shows "+" and "/" raw.
    names = next(n for n in ([f"host-{'x' * i}-主機", "pc1"] for i in range(200))
                 if {"+", "/"} <= set(scramble(f"username={user}&pass={url_escape(password)}"
                                               f"&h[]={n[0]}&g[]={n[1]}")))
    mark = len(srv.log_lines())
    target = update_target([("h[]", names[0]), ("g[]", names[1])], user=user, password=password)
    assert "+" in target and "/" in target.split("?", 1)[1]
    srv.get(target)
    entry = srv.log_lines()[mark]
    assert entry["scrambled"] is True
    assert entry["fields"] == [["username", user], ["pass", "***"], ["h[]", names[0]],
                               ["g[]", names[1]]]
    assert entry["pass_ok"] is True
    assert entry["request_chars"] == len(target.split("request=", 1)[1])


def test_unscrambled_query_carries_no_credentials(srv):
    reply = srv.get(f"/list-hosts.php?email=user@example.com&pass={url_escape(PASSWORD)}")
    assert reply.text == "status:3"
    entry = srv.log_lines()[-1]
    assert entry["scrambled"] is False
    assert entry["fields"] == [["email", "user@example.com"], ["pass", "***"]]


def test_scramble_key_from_the_accounts_file(srv):
    key = "QWERTYqwerty0123456789+/QWERTYqwerty0123456789a"
    srv.control("POST", "/accounts", dict(ACCOUNTS, scramble_key=key))
    query = f"email=user@example.com&pass={url_escape(PASSWORD)}"
    assert srv.get("/list-hosts.php?request=" + scramble(query, key.encode())).text.endswith("|")
    assert srv.get(list_target()).text == "status:3"


@pytest.mark.parametrize("text, expected", [
    (b"QUJD", b"ABC"), (b"QUI=", b"AB"), (b"QUI", b"AB"), (b"Q U\r\nI=", b"AB"),
    (b"QQ", b"A"), (b"Q", b""), (b"", b""), (b"QU%JD", b"ABC"),
])
def test_lenient_base64_matches_the_clients_decoder(text, expected):
    assert zul_refserver.base64_decode_lenient(text) == expected


# --- proxy-style requests ----------------------------------------------------------------------


def test_absolute_form_is_answered_locally_and_logs_the_proxy_credential(srv):
    credential = base64.b64encode(b"proxyuser:proxy pw").decode()
    auth = [f"Proxy-Authorization: Basic {credential}"]
    mark = len(srv.log_lines())
    own = srv.get("http://dynupdate.example:8245/ip.php", headers=auth)
    assert own.text == "127.0.0.1"
    update = srv.get("http://dynupdate.example:8245" + update_target([("h[]", "web")]))
    assert update.text == "web:9"
    foreign = srv.get("http://www.example.com/", agent="Mozilla/3.0 (compatible)", headers=auth)
    assert foreign.status == 200
    assert foreign.headers["Content-Type"] == "text/html"
    assert foreign.text == "<html><body>kept alive</body></html>"
    assert srv.get("/elsewhere.php").status == 404
    entries = srv.log_lines()[mark:]
    assert [(e["absolute_form"], e["path"]) for e in entries] == [
        (True, "/ip.php"), (True, "/zulupdate.php"), (True, "/"), (False, "/elsewhere.php")]
    assert entries[0]["proxy_authorization"] == "proxyuser:proxy pw"
    assert entries[1]["proxy_authorization"] is None
    assert entries[1]["fields"][1] == ["pass", "***"]


# --- request log -------------------------------------------------------------------------------


def test_log_lines_are_flushed_at_once_and_never_hold_the_password(srv):
    mark = len(srv.log_lines())
    target = update_target([("h[]", "laptop")], ip="198.51.100.1")
    srv.get(target, headers=["Accept: */*"])
    srv.get(list_target(password="wrong one"))
    srv.get(f"/zulupdate.php?username=user@example.com&pass={url_escape(PASSWORD)}&h[]=laptop")
    file_lines = srv.log_file.read_text().splitlines()
    assert [json.loads(line) for line in file_lines] == srv.log_lines()
    first, second, plain = srv.log_lines()[mark:]
    assert first["request_line"] == "GET /zulupdate.php?request=*** HTTP/1.0"
    assert first["client"] == "127.0.0.1" and isinstance(first["client_port"], int)
    assert first["fields"] == [["username", "user@example.com"], ["pass", "***"],
                               ["h[]", "laptop"], ["ip", "198.51.100.1"]]
    assert first["pass_ok"] is True and second["pass_ok"] is False
    assert first["user_agent"] == AGENT
    assert first["headers"] == [["User-Agent", AGENT], ["Accept", "*/*"]]
    assert first["reply"] == "laptop:0"
    assert plain["request_line"] == (
        "GET /zulupdate.php?username=user@example.com&pass=***&h[]=laptop HTTP/1.0")
    text = srv.log_file.read_text()
    for secret in (PASSWORD, url_escape(PASSWORD), "wrong one", target.split("request=")[1]):
        assert secret not in text


# --- fault modes -------------------------------------------------------------------------------


def test_refuse_closes_the_port_until_the_mode_changes(srv):
    assert srv.control("POST", "/fault", {"mode": "refuse"})[0] == 200
    with pytest.raises(ConnectionRefusedError):
        socket.create_connection(("127.0.0.1", srv.port), timeout=2).close()
    assert srv.control("POST", "/fault", {"mode": "none"})[0] == 200
    assert srv.get("/ip.php").text == "127.0.0.1"


def test_hang_accepts_and_never_answers(srv):
    mark = len(srv.log_lines())
    srv.control("POST", "/fault", {"mode": "hang"})
    with socket.create_connection(("127.0.0.1", srv.port), timeout=1.0) as s:
        s.sendall(b"GET /ip.php HTTP/1.0\r\n\r\n")
        with pytest.raises(socket.timeout):
            s.recv(1)
    entry = srv.log_lines()[mark]
    assert entry["fault"] == "hang" and entry["reply"] is None
    srv.control("POST", "/fault", {"mode": "none"})
    assert srv.get("/ip.php").text == "127.0.0.1"


def test_short_and_garbage_replies(srv):
    srv.control("POST", "/fault", {"mode": "short"})
    short = srv.get(update_target([("h[]", "laptop")]))
    assert (short.status, short.headers["Content-Length"], short.text) == (200, "5", "1.2.3")
    srv.control("POST", "/fault", {"mode": "garbage"})
    garbage = srv.exchange(b"GET /ip.php HTTP/1.0\r\n\r\n")
    assert garbage and not garbage.startswith(b"HTTP/")


def test_slow_answers_in_pieces_after_the_delay(srv):
    srv.control("POST", "/fault", {"mode": "slow", "delay": 0.3})
    with socket.create_connection(("127.0.0.1", srv.port), timeout=5) as s:
        start = time.monotonic()
        s.sendall(b"GET /ip.php HTTP/1.0\r\n\r\n")
        pieces = []
        while chunk := s.recv(4096):
            pieces.append((time.monotonic() - start, chunk))
    assert pieces[0][0] >= 0.3
    assert len(pieces) > 1
    assert Reply(b"".join(c for _, c in pieces)).text == "127.0.0.1"


def test_slow_gap_spreads_the_pieces(srv):
    srv.control("POST", "/fault", {"mode": "slow", "delay": 0, "gap": 0.05})
    start = time.monotonic()
    assert srv.get("/ip.php").text == "127.0.0.1"
    # About twenty pieces of 8 bytes, 50 ms apart.
    assert time.monotonic() - start >= 0.5


def test_reset_closes_without_a_byte(srv):
    srv.control("POST", "/fault", {"mode": "reset"})
    with socket.create_connection(("127.0.0.1", srv.port), timeout=5) as s:
        s.sendall(b"GET /ip.php HTTP/1.0\r\n\r\n")
        with pytest.raises(ConnectionResetError):
            s.recv(1)
    assert srv.log_lines()[-1]["fault"] == "reset"


@pytest.mark.parametrize("mode, size", [("huge", 5000), ("chunked", 70000)])
def test_huge_and_chunked_bodies_of_a_size(srv, mode, size):
    srv.control("POST", "/fault", {"mode": mode, "size": size})
    reply = srv.get("/ip.php")
    if mode == "huge":
        assert reply.headers["Content-Length"] == str(size)
        body = reply.body
    else:
        assert reply.status_line == "HTTP/1.1 200 OK"
        body = dechunk(reply.body)
    assert len(body) == size and set(body) == {ord("x"), ord("\n")}
    assert srv.log_lines()[-1]["reply"] == f"<{size} bytes>"


def test_huge_is_16_mib_unless_told(srv):
    srv.control("POST", "/fault", {"mode": "huge"})
    with socket.create_connection(("127.0.0.1", srv.port), timeout=5) as s:
        s.sendall(b"GET /ip.php HTTP/1.0\r\n\r\n")
        head = b""
        while b"\r\n\r\n" not in head:
            head += s.recv(4096)
    assert b"\r\nContent-Length: 16777216\r\n" in head


def dechunk(data):
    body = b""
    while True:
        size_line, _, data = data.partition(b"\r\n")
        size = int(size_line, 16)
        if size == 0:
            return body
        body, data = body + data[:size], data[size + 2:]


def test_chunked_answers_the_page_in_small_chunks(srv):
    srv.control("POST", "/fault", {"mode": "chunked"})
    reply = srv.get(update_target([("h[]", "web")]))
    assert reply.headers["Transfer-Encoding"] == "chunked"
    assert "Content-Length" not in reply.headers
    assert reply.body.startswith(b"3\r\nweb\r\n")
    assert dechunk(reply.body) == b"web:9"


def test_redirect_points_elsewhere_on_this_server(srv):
    srv.control("POST", "/fault", {"mode": "redirect"})
    reply = srv.get("/ip.php")
    location = f"http://127.0.0.1:{srv.port}/moved"
    assert (reply.status, reply.headers["Location"]) == (302, location)
    assert location in reply.text
    srv.control("POST", "/fault", {"mode": "none"})
    assert srv.get("/moved").status == 404


def test_fault_limited_to_paths(srv):
    srv.control("POST", "/fault", {"mode": "short", "paths": ["/ip.php"]})
    assert srv.get("/ip.php").text == "1.2.3"
    assert srv.get(update_target([("h[]", "web")])).text == "web:9"


# --- robustness and control errors -------------------------------------------------------------


@pytest.mark.parametrize("junk, status", [
    (b"\x16\x03\x01\x02\x00garbage\r\n\r\n", 400),
    (b"GET\r\n\r\n", 400),
    (b"GET /ip.php\r\n\r\n", 400),
    (b"GET /ip.php HTTP/1.0\r\nno colon header\r\n" + b"x" * 70000, 400),
    (b"", None),
], ids=["binary", "method only", "no version", "endless head", "nothing"])
def test_malformed_requests_never_stop_the_server(srv, junk, status):
    reply = srv.exchange(junk)
    assert (Reply(reply).status if reply else None) == status
    assert srv.get("/ip.php").text == "127.0.0.1"


@pytest.mark.parametrize("method, path, body, status", [
    ("POST", "/fault", {"mode": "bogus"}, 400),
    ("POST", "/fault", {"mode": "refuse", "paths": ["/ip.php"]}, 400),
    ("POST", "/fault", {"mode": "slow", "delay": "soon"}, 400),
    ("POST", "/fault", {"mode": "slow", "gap": -1}, 400),
    ("POST", "/fault", {"mode": "huge", "size": 1.5}, 400),
    ("POST", "/fault", b"{not json", 400),
    ("POST", "/accounts", {"accounts": "none"}, 400),
    ("POST", "/accounts", {"accounts": [{"email": "x@example.com"}]}, 400),
    ("POST", "/ip-reply", {"text": 7}, 400),
    ("GET", "/nothing", None, 404),
])
def test_bad_control_requests_change_nothing(srv, method, path, body, status):
    assert srv.control(method, path, body)[0] == status
    assert srv.get("/ip.php").text == "127.0.0.1"
    assert srv.get(list_target()).text.endswith("|")


# --- command line ------------------------------------------------------------------------------


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_command_line_initial_fault_and_clean_stop(tmp_path, sig):
    server = Server(tmp_path, "--fault", "refuse", "--ip-reply", "203.0.113.7")
    try:
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", server.port), timeout=2).close()
        server.control("POST", "/fault", {"mode": "none"})
        assert server.get("/ip.php").text == "203.0.113.7"
    finally:
        assert server.stop(sig) == 0
    assert json.loads(server.log_file.read_text())["reply"] == "203.0.113.7"


def test_tls_on_the_update_port_only(tmp_path):
    key, cert = tmp_path / "key.pem", tmp_path / "cert.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=test",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", str(key), "-out",
                    str(cert)], check=True, capture_output=True, timeout=60)
    both = tmp_path / "both.pem"
    both.write_bytes(key.read_bytes() + cert.read_bytes())
    server = Server(tmp_path, "--tls", str(both))
    try:
        context = ssl.create_default_context(cafile=str(cert))
        with socket.create_connection(("127.0.0.1", server.port), timeout=5) as raw:
            with context.wrap_socket(raw, server_hostname="127.0.0.1") as s:
                s.sendall(b"GET /ip.php HTTP/1.0\r\n\r\n")
                received = b""
                while chunk := s.recv(4096):
                    received += chunk
        assert Reply(received).text == "127.0.0.1"
        assert server.control("POST", "/fault", {"mode": "redirect"})[0] == 200
        # A plain request is no TLS handshake: the server says so and answers nothing.
        try:
            assert server.exchange(b"GET /ip.php HTTP/1.0\r\n\r\n") == b""
        except ConnectionResetError:
            pass
    finally:
        server.stop()
    assert "TLS" in server.proc.stderr.read()


def test_demo_account(tmp_path):
    with open(os.path.join(os.path.dirname(HERE), "demo_accounts.json"), encoding="utf-8") as f:
        server = Server(tmp_path, accounts=json.load(f))
    try:
        assert server.get(list_target("demo@example.com", "demo")).text == (
            "office,pc1|office,pc2|#,nas|laptop|")
    finally:
        server.stop()


def test_unreadable_accounts_file_ends_with_a_message(tmp_path):
    bad = tmp_path / "bad.json"
    bad.write_text("{")
    done = subprocess.run([sys.executable, SERVER, "--port", "0", "--accounts", str(bad)],
                          capture_output=True, text=True, timeout=10)
    assert done.returncode == 2
    assert done.stdout == ""
    assert "cannot read accounts" in done.stderr
