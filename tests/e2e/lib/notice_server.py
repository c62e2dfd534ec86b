"""A stand-in for the maker's web service over HTTPS: every GET is answered
with the body of the reply file and its path is appended to the request log.
Lines "Name: value" of the file REPLY_FILE.headers, while it exists, are
sent as further headers (a Content-Encoding for a reply that is compressed).

Usage: notice_server.py HOST PORT CERT KEY REPLY_FILE REQUEST_LOG READY_FILE
"""
import http.server
import ssl
import sys

host, port, cert, key, reply, request_log, ready = sys.argv[1:8]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(request_log, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        with open(reply, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        try:
            with open(reply + ".headers", encoding="utf-8") as extra:
                for line in extra:
                    name, _, value = line.partition(":")
                    if value:
                        self.send_header(name.strip(), value.strip())
        except FileNotFoundError:
            pass
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer((host, int(port)), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
open(ready, "w").close()
server.serve_forever()
