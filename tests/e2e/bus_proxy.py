"""A stand-in for the session bus's socket, between the shell and the test's bus, that a test
uses to take the bus away from a tray icon: it passes every connection's bytes through as they
are, knows a tray icon's connection by the StatusNotifierItem name the icon asks for, and can cut
that connection and turn new ones away for a while, as a bus that restarts or drops a client
does. Standard library only, like the rest of the harness.
"""

import os
import socket
import threading

ITEM_NAME = b"org.kde.StatusNotifierItem-"


class _Relay:
    """One client's connection, and the bus connection it is passed through to."""

    def __init__(self, client, bus):
        self.client = client
        self.bus = bus
        self.is_tray_icon = False
        self._closed = False
        self._lock = threading.Lock()
        threading.Thread(target=self._pump, args=(client, bus, True), daemon=True).start()
        threading.Thread(target=self._pump, args=(bus, client, False), daemon=True).start()

    def _pump(self, source, sink, from_client):
        seen = b""
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if from_client and not self.is_tray_icon:
                    # The name may fall across two reads.
                    seen = (seen + data)[-(len(data) + len(ITEM_NAME)):]
                    self.is_tray_icon = ITEM_NAME in seen
                sink.sendall(data)
        except OSError:
            pass
        self.close()

    def close(self):
        with self._lock:
            if self._closed:
                return
            self._closed = True
        for sock in (self.client, self.bus):
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()

    @property
    def closed(self):
        return self._closed


class BusProxy:
    """Listens on a socket of its own in `folder` and passes connections to the bus at
    `bus_address` (a unix:path= or unix:abstract= address). `address` is what a shell is
    given as its session bus."""

    def __init__(self, folder, bus_address):
        self._bus = self._socket_address(bus_address)
        self.path = os.path.join(folder, "bus-proxy")
        self.address = "unix:path=" + self.path
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen(16)
        self._relays = []
        self._lock = threading.Lock()
        self.refusing = False
        threading.Thread(target=self._accept, daemon=True).start()

    @staticmethod
    def _socket_address(address):
        for part in address.split(";")[0].split(":", 1)[1].split(","):
            key, _, value = part.partition("=")
            if key == "path":
                return value
            if key == "abstract":
                return "\0" + value
        raise ValueError(f"not a unix socket address: {address}")

    def _accept(self):
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            if self.refusing:
                client.close()  # no bus here for now
                continue
            bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                bus.connect(self._bus)
            except OSError:
                client.close()
                bus.close()
                continue
            with self._lock:
                self._relays.append(_Relay(client, bus))

    def tray_icon_connections(self):
        with self._lock:
            return [r for r in self._relays if r.is_tray_icon and not r.closed]

    def cut_tray_icons(self):
        """Cuts every tray icon's connection; answers how many there were."""
        relays = self.tray_icon_connections()
        for relay in relays:
            relay.close()
        return len(relays)

    def close(self):
        self._listener.close()
        with self._lock:
            for relay in self._relays:
                relay.close()
        try:
            os.unlink(self.path)
        except OSError:
            pass
