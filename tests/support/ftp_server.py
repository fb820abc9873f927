"""An FTP server on 127.0.0.1 for the tests, on a port the system picks.

Prints "PORT <n>" once it listens. --rate slows every data transfer to the
given bytes per second; --listing answers every name list with the raw bytes
of the given file instead of the folder's names.
"""
import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--rate", type=int, default=0)
parser.add_argument("--listing")
args = parser.parse_args()

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

crafted = None
if args.listing:
    with open(args.listing, "rb") as f:
        crafted = f.read()


class Handler(FTPHandler):
    def ftp_NLST(self, path):
        if crafted is None:
            return FTPHandler.ftp_NLST(self, path)
        self.push_dtp_data(crafted, cmd="NLST")
        return path


Handler.authorizer = authorizer
Handler.banner = "test server ready"
if args.rate > 0:
    class Throttled(ThrottledDTPHandler):
        read_limit = args.rate
        write_limit = args.rate
    Handler.dtp_handler = Throttled

logging.basicConfig(level=logging.WARNING)
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
