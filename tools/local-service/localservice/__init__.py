"""A loopback stand-in for the chat and social service that zarn talks to."""
