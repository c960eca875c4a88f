"""New notifications while people use the service: every so often each user whose token was
used in the last minute gets one more, from a friend about a story of the data set, as the
notification queries of the client then find it."""
import random
import threading
import time

from .. import data

ACTIVE_WITHIN = 60  # seconds since a user's last request for the user to count as signed in


class Notifier:
    def __init__(self, ctx, every):
        self.ctx, self.every = ctx, every
        self.stopping = threading.Event()
        self.rng = random.Random()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        if self.every > 0:
            self.thread.start()

    def stop(self):
        self.stopping.set()
        if self.thread.is_alive():
            self.thread.join()

    def _run(self):
        while not self.stopping.wait(self.every):
            for uid in self.ctx.active_users(ACTIVE_WITHIN):
                with self.ctx.lock:
                    data.add_notification(self.ctx.db, uid, int(time.time()), self.rng)
