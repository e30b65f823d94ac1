"""The demo's visitors settle the bills the seller makes: a credit-card bill is reported paid by
the payment processor ("sellerBillDone"), since the seller has no payment of the visitor's to
confirm; a bill of any other type is declared paid by the visitor ("sellerClientClaimedBill") and
waits for the seller's confirmation."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from seller_service import Demo, SellerService  # noqa: E402


class PaysAlways:
    """The visitor's dice: always pays, never cancels."""

    def random(self):
        return 0.0

    def uniform(self, low, high):
        return low

    def randint(self, low, high):
        return low


def methods(payloads):
    return [p.split("<methodName>")[1].split("</methodName>")[0] for _, p in payloads]


class DemoBills(unittest.TestCase):
    def run_bill(self, payment_type):
        sent = []
        service = SellerService(lambda jid, payload: sent.append((jid, payload)))
        demo = Demo(service)
        demo.random = PaysAlways()
        steps = []
        demo.later = lambda seconds, action: steps.append(action)
        service.seller = "seller@localhost/desk"
        service.command("arrive", "5 1 101 Mia@visitor")
        bill = service.answer(service.seller, "sellerBillNew",
                              [{"entId": 5, "catId": 1, "cliId": 101, "price": 12.5,
                                "paymentType": payment_type, "shortdescr": "Tea"}])
        service.flush()
        del sent[:]
        steps.pop(0)()  # the visitor settles the bill
        return service.bills[bill]["status"], methods(sent)

    def test_who_settles_each_payment_type(self):
        cases = [
            # payment type, status after settling, the notification the seller gets
            ("cc", "done", "sellerBillDone"),
            ("paypal", "claimed", "sellerClientClaimedBill"),
            ("moneybookers", "claimed", "sellerClientClaimedBill"),
            ("other", "claimed", "sellerClientClaimedBill"),
        ]
        for payment_type, status, notification in cases:
            with self.subTest(payment_type=payment_type):
                got_status, got = self.run_bill(payment_type)
                self.assertEqual(got_status, status)
                self.assertEqual(got, [notification])


if __name__ == "__main__":
    unittest.main()
