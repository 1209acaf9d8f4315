#!/usr/bin/python3
"""An SMTP server on 127.0.0.1 without STARTTLS that offers AUTH over the plain connection.

Usage: plain_smtp_server.py <record file>
Prints "port <n>" once it listens. Every connection, login attempt and message goes into the
record file as one JSON object a line: {"connected": true}, {"auth": mechanism} or
{"from", "to", "data"}.
"""
import asyncio
import json
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    record_path = sys.argv[1]

    def record(entry):
        with open(record_path, "a", encoding="utf-8") as record_file:
            record_file.write(json.dumps(entry) + "\n")

    def authenticator(server, session, envelope, mechanism, auth_data):
        record({"auth": mechanism})
        return AuthResult(success=False)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            record({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                    "data": envelope.original_content.decode("utf-8", "replace")})
            return "250 Message accepted"

    class RecordingSMTP(SMTP):
        def connection_made(self, transport):
            record({"connected": True})
            super().connection_made(transport)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: RecordingSMTP(Handler(), auth_require_tls=False, authenticator=authenticator,
                     decode_data=False),
        "127.0.0.1", 0))
    print("port", server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
