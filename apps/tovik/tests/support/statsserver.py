# A scripted statistics server on a free loopback port for the menus' tests. Every request's
# raw path goes to requests.txt; the replies come from replies.json in the working folder,
# read at each request: {"command": "reply"} or {"command": {"cid": "reply"}}, and
# {"delay": {"command": seconds}} holds a reply back. The port is written to port.txt.
import http.server
import json
import os
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        command = os.path.basename(url.path).split('.')[0][len('ext_'):]
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        with open('requests.txt', 'a') as f:
            f.write(self.path + '\n')
        with open('replies.json') as f:
            replies = json.load(f)
        time.sleep(replies.get('delay', {}).get(command, 0))
        reply = replies.get(command, '')
        if isinstance(reply, dict):
            reply = reply.get(query.get('cid', ''), 'FAIL')
        body = reply.encode('latin-1')
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
with open('port.part', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename('port.part', 'port.txt')
server.serve_forever()
