"""The sink for usage statistics and performance reports, kept one JSON line per report in
the state folder's "reports.jsonl"."""
import json
import time

from .http import Response


def add_routes(router, ctx):
    def sink(kind):
        def keep(request, _):
            ctx.keep_report(json.dumps({"kind": kind, "time": int(time.time()),
                                        "path": request.path, "query": request.query,
                                        "form": request.form,
                                        "body": request.body.decode("utf-8", "replace")},
                                       ensure_ascii=False))
            return Response(200, b"ok\n")
        return keep

    router.add("GET POST", r"/stat/upload", sink("statistics"))
    router.add("GET POST", r"/alert", sink("performance"))
    router.add("GET POST", r"/crash/upload", sink("crash"))
