"""An FTP server on 127.0.0.1 for the tests, on a port the system picks.

Prints "PORT <n>" once it listens. --rate slows every data transfer to the
given bytes per second; --listing answers every name list with the raw bytes
of the given file instead of the folder's names. --size-reply answers every
SIZE with the given reply line; --stall-after sends that many bytes of a
download and then nothing more, keeping the connections open.
"""
import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--rate", type=int, default=0)
parser.add_argument("--listing")
parser.add_argument("--size-reply")
parser.add_argument("--stall-after", type=int, default=-1)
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

    def ftp_SIZE(self, path):
        if args.size_reply is None:
            return FTPHandler.ftp_SIZE(self, path)
        self.respond(args.size_reply)


class StallingDTP(DTPHandler):
    def send(self, data):
        room = args.stall_after - self.tot_bytes_sent
        if room <= 0:
            # Silent from here on: no more write events, nothing closed.
            self.modify_ioloop_events(self.ioloop.READ)
            return 0
        return DTPHandler.send(self, data[:room])


Handler.authorizer = authorizer
Handler.banner = "test server ready"
if args.stall_after >= 0:
    Handler.use_sendfile = False
    Handler.dtp_handler = StallingDTP
elif args.rate > 0:
    class Throttled(ThrottledDTPHandler):
        read_limit = args.rate
        write_limit = args.rate
    Handler.dtp_handler = Throttled

logging.basicConfig(level=logging.WARNING)
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
