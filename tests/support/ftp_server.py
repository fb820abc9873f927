"""An FTP server on 127.0.0.1 for the tests, on a port the system picks.

Prints "PORT <n>" once it listens. --rate slows every data transfer to the
given bytes per second; --listing answers every name list with the raw bytes
of the given file instead of the folder's names (and refuses MLSD and MLST,
as a server with names only). --size-reply answers every
SIZE with the given reply line; --stall-after sends that many bytes of a
download and then nothing more, keeping the connections open. --raw-names
takes and gives names byte for byte, as they are on disk, whether they are
UTF-8 or not. --aliases names a file of lines "served name<TAB>name on disk"
(raw bytes): the served name stands for the file on disk in listings and
requests, so a name longer than the disk allows can be offered.
--hold CMD@N=SECONDS (repeatable) answers the Nth command CMD of the run
(counted over all connections from 1) only after SECONDS, or never when
SECONDS is below 0; the connection stays open. With --log-commands, or any
--hold, each command is printed as "CMD <verb>" when it arrives and a held
one as "HOLD <verb>" once it is held, and a refused one as "REFUSED <verb>".
--cut-after sends that many bytes of a download, then closes the data
connection and reports the transfer complete (226). --announce-size names the
file's whole size in the reply that opens a download ("150 ... (n bytes)").
--refuse answers the given command (repeatable) with 502; CMD@N only the Nth
command CMD of the run (counted over all connections from 1).
--close CMD@N (repeatable) answers the Nth command CMD of the run with "421"
and closes that control connection. --close-after CMD@N (repeatable) carries
the command out first (a DELE deletes), then answers "421" in place of its
own reply and closes the connection: the answer is lost, not the deed.
--mdtm-reply answers every MDTM with the given reply line (one time for
every file, as a server of its own making).
--mute-after CMD@N (repeatable) carries the Nth command CMD of the run out
(a DELE deletes) and never answers it; the connection stays open.
--idle-timeout closes a control connection that sent no command for that
many seconds ("421 Control connection timed out."), as servers with an idle
limit do; a running transfer keeps it open.
--drop-after sends that many bytes of a download, then drops the control and
data connections without a reply, as a server that goes away mid-transfer.
--list-only answers MDTM, MLSD and MLST with 502: the only time of a file
is its LIST line's minute. --grain N gives every file time (LIST's, MLSD's,
MDTM's) in steps of N seconds, as a FAT disk keeps two.
--rewrite-during-retr FILE rewrites the run's first download in place, at its
size, with FILE's bytes once its first piece has been read out (an uploader
on the server rewriting the file while it is sent), and prints
"REWRITTEN <path>".
--bare-nlst-refused answers NLST without a folder named as Twisted's FTP
server does ("500 Syntax error: NLST requires an argument"), and MLSD and
MLST with 502, as it has neither.
When its input is a pipe, the server ends as that pipe closes: with the
program that started it, however that program ended.
"""
import argparse
import logging
import os
import stat
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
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
parser.add_argument("--raw-names", action="store_true")
parser.add_argument("--aliases")
parser.add_argument("--hold", action="append", default=[])
parser.add_argument("--log-commands", action="store_true")
parser.add_argument("--cut-after", type=int, default=-1)
parser.add_argument("--announce-size", action="store_true")
parser.add_argument("--refuse", action="append", default=[])
parser.add_argument("--close", action="append", default=[])
parser.add_argument("--close-after", action="append", default=[])
parser.add_argument("--mdtm-reply")
parser.add_argument("--mute-after", action="append", default=[])
parser.add_argument("--idle-timeout", type=float, default=0)
parser.add_argument("--drop-after", type=int, default=-1)
parser.add_argument("--list-only", action="store_true")
parser.add_argument("--grain", type=int, default=0)
parser.add_argument("--bare-nlst-refused", action="store_true")
parser.add_argument("--rewrite-during-retr")
args = parser.parse_args()

holds = {}
for text in args.hold:
    what, seconds = text.split("=", 1)
    verb, nth = what.split("@", 1)
    holds[(verb.upper(), int(nth))] = float(seconds)
closes = set()
for text in args.close:
    verb, nth = text.split("@", 1)
    closes.add((verb.upper(), int(nth)))
closes_after = set()
for text in args.close_after:
    verb, nth = text.split("@", 1)
    closes_after.add((verb.upper(), int(nth)))
mutes_after = set()
for text in args.mute_after:
    verb, nth = text.split("@", 1)
    mutes_after.add((verb.upper(), int(nth)))
log_commands = args.log_commands or bool(holds)
counts = {}
arrivals = {}  # every command, refused ones too

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

crafted = None
if args.listing:
    with open(args.listing, "rb") as f:
        crafted = f.read()


class Handler(FTPHandler):
    def process_command(self, cmd, *a, **kw):
        counts[cmd] = counts.get(cmd, 0) + 1
        if log_commands:
            print("CMD %s" % cmd, flush=True)
        if (cmd, counts[cmd]) in closes:
            self.respond("421 Closing control connection.")
            self.close_when_done()
            return
        if (cmd, counts[cmd]) in closes_after:
            self._close_instead = True
        if (cmd, counts[cmd]) in mutes_after:
            self._mute_instead = True
        seconds = holds.get((cmd, counts[cmd]))
        if seconds is None:
            return FTPHandler.process_command(self, cmd, *a, **kw)
        print("HOLD %s" % cmd, flush=True)
        if seconds >= 0:
            self.ioloop.call_later(seconds, FTPHandler.process_command, self, cmd, *a, **kw)

    def ftp_NLST(self, path):
        if crafted is None:
            return FTPHandler.ftp_NLST(self, path)
        self.push_dtp_data(crafted, cmd="NLST")
        return path

    def ftp_MDTM(self, path):
        if args.mdtm_reply is None:
            return FTPHandler.ftp_MDTM(self, path)
        self.respond(args.mdtm_reply)

    def ftp_SIZE(self, path):
        if args.size_reply is None:
            return FTPHandler.ftp_SIZE(self, path)
        self.respond(args.size_reply)

    def pre_process_command(self, line, cmd, arg):
        arrivals[cmd] = arrivals.get(cmd, 0) + 1
        nth = "%s@%d" % (cmd, arrivals[cmd])
        if (cmd in args.refuse or nth in args.refuse or
                (crafted is not None and cmd in ("MLSD", "MLST")) or
                (args.list_only and cmd in ("MDTM", "MLSD", "MLST")) or
                (args.bare_nlst_refused and cmd in ("MLSD", "MLST"))):
            if log_commands:
                print("REFUSED %s" % cmd, flush=True)
            self.respond("502 Command not implemented.")
            return
        if args.bare_nlst_refused and cmd == "NLST" and not arg.strip():
            if log_commands:
                print("REFUSED %s" % cmd, flush=True)
            self.respond("500 Syntax error: NLST requires an argument")
            return
        return FTPHandler.pre_process_command(self, line, cmd, arg)

    def ftp_RETR(self, file):
        global rewrite_pending
        if rewrite_pending:
            rewrite_pending = False
            try:
                f = open(file, "rb", buffering=0)
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return
            self.push_dtp_data(RewrittenProducer(f, file), isproducer=True, file=f, cmd="RETR")
            return file
        if args.cut_after < 0 and not args.announce_size:
            return FTPHandler.ftp_RETR(self, file)
        try:
            with open(file, "rb") as f:
                data = f.read()
        except OSError as err:
            self.respond("550 %s." % err.strerror)
            return
        self._announce = len(data) if args.announce_size else None
        if args.cut_after >= 0:
            data = data[:args.cut_after]
        self.push_dtp_data(data, cmd="RETR")
        return file

    def respond(self, resp, logfun=logging.debug):
        if getattr(self, "_mute_instead", False) and resp[:1] in "2345":
            # Done, and never answered.
            self._mute_instead = False
            return
        if getattr(self, "_close_instead", False) and resp[:1] in "2345":
            # The command's final reply is never sent.
            self._close_instead = False
            FTPHandler.respond(self, "421 Closing control connection.", logfun)
            self.close_when_done()
            return
        announce = getattr(self, "_announce", None)
        if announce is not None and resp[:4] in ("150 ", "125 "):
            self._announce = None
            resp = resp[:4] + "Opening BINARY mode data connection (%d bytes)." % announce
        return FTPHandler.respond(self, resp, logfun)


rewrite_pending = bool(args.rewrite_during_retr)


class RewrittenProducer(object):
    # The file's first piece as it was; the file then rewritten in place
    # before the rest is read.
    def __init__(self, file, path):
        self.file = file
        self.path = path
        self.rewritten = False

    def more(self):
        data = self.file.read(65536)
        if not self.rewritten:
            self.rewritten = True
            with open(args.rewrite_during_retr, "rb") as src:
                new = src.read()
            fd = os.open(self.path, os.O_WRONLY)
            try:
                os.pwrite(fd, new, 0)
            finally:
                os.close(fd)
            print("REWRITTEN %s" % self.path, flush=True)
        return data


class StallingDTP(DTPHandler):
    def send(self, data):
        room = args.stall_after - self.tot_bytes_sent
        if room <= 0:
            # Silent from here on: no more write events, nothing closed.
            self.modify_ioloop_events(self.ioloop.READ)
            return 0
        return DTPHandler.send(self, data[:room])


class DroppingDTP(DTPHandler):
    def send(self, data):
        room = args.drop_after - self.tot_bytes_sent
        if room <= 0:
            # Nothing more, and both connections go a moment later.
            self.modify_ioloop_events(self.ioloop.READ)
            if not getattr(self, "_dropping", False):
                self._dropping = True
                self.ioloop.call_later(0.2, self.cmd_channel.close)
            return 0
        return DTPHandler.send(self, data[:room])


# The names as the file system gives them (undecodable bytes as surrogates).
served = {}
if args.aliases:
    with open(args.aliases, "rb") as f:
        for line in f.read().split(b"\n"):
            if b"\t" in line:
                name, disk = line.split(b"\t", 1)
                served[os.fsdecode(name)] = os.fsdecode(disk)
on_disk = {disk: name for name, disk in served.items()}


class AliasFS(AbstractedFS):
    def ftp2fs(self, ftppath):
        head, tail = os.path.split(ftppath)
        if tail in served:
            ftppath = os.path.join(head, served[tail])
        return AbstractedFS.ftp2fs(self, ftppath)

    def listdir(self, path):
        return [on_disk.get(n, n) for n in AbstractedFS.listdir(self, path)]

    # The listings with facts look each served name up.
    def stat(self, path):
        head, tail = os.path.split(path)
        return AbstractedFS.stat(self, os.path.join(head, served.get(tail, tail)))

    def lstat(self, path):
        head, tail = os.path.split(path)
        return AbstractedFS.lstat(self, os.path.join(head, served.get(tail, tail)))


if args.raw_names or served:
    Handler.unicode_errors = "surrogateescape"
if served:
    Handler.abstracted_fs = AliasFS

    def collect_incoming_data(self, data):
        # A served name may be longer than the stock command line limit.
        self._in_buffer.append(data)
        self._in_buffer_len += len(data)

    Handler.collect_incoming_data = collect_incoming_data

if args.grain > 0:
    GrainBase = Handler.abstracted_fs

    class GrainFS(GrainBase):
        # The file's time as a disk keeping steps of args.grain seconds
        # has it.
        @staticmethod
        def coarse(st):
            t = int(st.st_mtime) // args.grain * args.grain
            return os.stat_result(tuple(st)[:8] + (t, int(st.st_ctime)))

        def stat(self, path):
            return self.coarse(GrainBase.stat(self, path))

        def lstat(self, path):
            return self.coarse(GrainBase.lstat(self, path))

        def getmtime(self, path):
            return int(GrainBase.getmtime(self, path)) // args.grain * args.grain

    Handler.abstracted_fs = GrainFS

Handler.authorizer = authorizer
if args.idle_timeout > 0:
    Handler.timeout = args.idle_timeout
Handler.banner = "test server ready"
if args.stall_after >= 0:
    Handler.use_sendfile = False
    Handler.dtp_handler = StallingDTP
elif args.drop_after >= 0:
    Handler.use_sendfile = False
    Handler.dtp_handler = DroppingDTP
elif args.rate > 0:
    class Throttled(ThrottledDTPHandler):
        read_limit = args.rate
        write_limit = args.rate
    Handler.dtp_handler = Throttled


def end_with_input():
    # A test program that dies never stops its server, and the server holds
    # the program's error output open: whoever waits for that output would
    # wait for a program that is gone.
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


if stat.S_ISFIFO(os.fstat(0).st_mode):
    threading.Thread(target=end_with_input, daemon=True).start()

logging.basicConfig(level=logging.WARNING)
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
# A loop without a bound waits for ever when a timer falls due at once (its
# poll takes a wait of 0 for none): the idle timer needs the loop to wake.
server.serve_forever(timeout=0.1 if args.idle_timeout > 0 else None)
