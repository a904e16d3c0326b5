"""An update server given as https:// is spoken to over TLS, with the certificate and its name
checked: the reference server runs with a certificate made for the test, which the program
trusts only through ZUL_CA_FILE; a certificate that does not verify is a failed request."""
import subprocess

import pytest

from conftest import RefServer, read_text, wait_for_line

ACCOUNT = "demo@example.com"
FOUND = "發現目前的 IP 位址, 使用        127.0.0.1 更新.       "
FAILED = "連線至伺服器並檢查 IP 位址時發生錯誤.  將會重試於              60 秒.     "
NAS_UPDATED = "<img index=3> nas: 網域名稱(DNS)更新成功."


def make_certificate(sandbox, name, subject_alt_name):
    """A self-signed certificate for subject_alt_name; returns (certificate, certificate + key)."""
    cert, key, both = (sandbox.path(f"{name}.{kind}.pem") for kind in ("cert", "key", "both"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                    "/CN=zul test server", "-addext", f"subjectAltName={subject_alt_name}",
                    "-keyout", key, "-out", cert],
                   check=True, capture_output=True, env=sandbox.env, timeout=60)
    with open(both, "w", encoding="ascii") as out:
        out.write(read_text(key) + read_text(cert))
    return cert, both


@pytest.fixture
def tls_service(sandbox, zulreg, start_zul):
    """Starts the reference server over TLS with a certificate for subject_alt_name, points the
    settings at it and starts the service, which trusts that certificate through ZUL_CA_FILE
    when trusted is true and the system's store alone otherwise. Returns the server."""
    servers = []

    def start(subject_alt_name, trusted):
        cert, both = make_certificate(sandbox, f"server{len(servers)}", subject_alt_name)
        server = RefServer(sandbox, tls=both)
        servers.append(server)
        if trusted:
            sandbox.env["ZUL_CA_FILE"] = cert
        for args in [("UpdateServer", "sz", server.url), ("Username", "sz", ACCOUNT),
                     ("Password", "protected", "demo"), ("Hosts", "sz", "#,nas|"),
                     ("Checked", "sz", "nas|")]:
            zulreg("set", *args, check=True)
        start_zul("-service")
        return server

    yield start
    for server in servers:
        server.close()


def test_a_verified_server_is_used_over_tls(sandbox, tls_service):
    server = tls_service("IP:127.0.0.1", trusted=True)
    assert server.url.startswith("https://127.0.0.1:")
    wait_for_line(sandbox.service_log, FOUND)
    wait_for_line(sandbox.service_log, NAS_UPDATED)
    assert [r["path"] for r in server.requests()] == ["/ip.php", "/zulupdate.php"]
    assert "TLS" not in read_text(server.err_path)


@pytest.mark.parametrize("subject_alt_name, trusted", [
    ("IP:127.0.0.1", False),       # an issuer that the system's store does not know
    ("DNS:localhost", True),       # a trusted certificate for another name
], ids=["unknown issuer", "other name"])
def test_a_certificate_that_does_not_verify_fails_the_request(sandbox, tls_service,
                                                              subject_alt_name, trusted):
    server = tls_service(subject_alt_name, trusted)
    wait_for_line(sandbox.service_log, FAILED)
    assert server.requests() == [], "nothing was sent to a server that did not verify"
    assert FOUND not in read_text(sandbox.service_log)
