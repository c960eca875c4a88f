"""The HTTPS side of the local service: one module per interface."""
